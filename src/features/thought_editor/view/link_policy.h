// What a click on a link in a note does: web and mail addresses open outside the app, the app's
// own schemes are handled inside it, and anything else (file:, javascript:, custom handlers)
// opens only after the user agreed, so a pasted link cannot start a program unasked.
#pragma once

#include <string_view>

namespace kestrova::thought_editor::view {

enum class LinkOpening { external, internal, askFirst, ignore };

LinkOpening linkOpeningFor(std::string_view url);

}  // namespace kestrova::thought_editor::view
