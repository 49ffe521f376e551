// The look of the archive's items and their pending and selected states, in the theme's named
// colours so both themes follow without a rebuild.
#pragma once

namespace kestrova::archive {

// Installs the archive's style sheet on the default screen once.
void installArchiveStyles();

}  // namespace kestrova::archive
