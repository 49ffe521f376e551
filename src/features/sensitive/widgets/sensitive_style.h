// The few colours the sensitive-notes views take from the theme, as CSS classes on one screen
// provider that follows theme changes: "sensitive-surface", "sensitive-muted", "sensitive-alert",
// "sensitive-title", "sensitive-badge-calm", "sensitive-badge-private", "sensitive-card".
#pragma once

#include <gtkmm/widget.h>

#include "design/color.h"

namespace kestrova::sensitive {

void installSensitiveStyle();
std::string cssColor(design::Argb color);

}  // namespace kestrova::sensitive
