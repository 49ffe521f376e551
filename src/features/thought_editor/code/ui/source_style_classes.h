// Which highlighting class each GtkSourceView style stands for. Styles a language defines for
// itself fall back along their "map-to" chain to one of these.
#pragma once

#include <string_view>
#include <utility>
#include <vector>

namespace kestrova::thought_editor::code {

// (style id, class name); an empty class leaves the text in the base colour.
const std::vector<std::pair<std::string_view, std::string_view>>& sourceStyleClasses();

}  // namespace kestrova::thought_editor::code
