// Small text helpers the runtime files share.
#pragma once

#include <string>
#include <string_view>

namespace kestrova::ai {

// Without leading and trailing ASCII white space.
std::string trimmedText(std::string_view text);
std::string_view trimLeading(std::string_view text);
// ASCII lower case: the tags and ids compared here are ASCII.
std::string asciiLower(std::string_view text);

}  // namespace kestrova::ai
