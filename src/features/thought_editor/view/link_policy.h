// What a click on a link in a note does: web and mail addresses open outside the app, the app's
// own schemes are handled inside it, and anything else (file:, javascript:, custom handlers)
// opens only after the user agreed, so a pasted link cannot start a program unasked.
#pragma once

#include <string>
#include <string_view>

namespace kestrova::thought_editor::view {

enum class LinkOpening { external, internal, askFirst, ignore };

LinkOpening linkOpeningFor(std::string_view url);

// The address a link opens: one written without a scheme opens as mail when it holds an "@" and
// no "://", else as a web address ("example.org" opens https://example.org). Any other address
// is kept as written, trimmed.
std::string openableLinkAddress(std::string_view url);

}  // namespace kestrova::thought_editor::view
