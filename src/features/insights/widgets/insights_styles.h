// The insights views' CSS, installed once per screen.
#pragma once

namespace kestrova::insights {

void installInsightsStyles();

}  // namespace kestrova::insights
