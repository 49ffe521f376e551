// The look of the board's columns, cards and drop hints, in the theme's named colours so both
// themes follow without a rebuild.
#pragma once

namespace kestrova::todos {

// Installs the board's style sheet on the default screen once.
void installBoardStyles();

}  // namespace kestrova::todos
