// Unicode-aware case mapping of user text (ICU, root locale, full mappings), so matching and
// lower-casing behave the same whatever language the desktop runs in: "ß" upper-cases to
// "SS", "İ" lower-cases to "i̇", and Greek final sigma is handled in context.
#pragma once

#include <string>
#include <string_view>

namespace kestrova::text {

std::string toLower(std::string_view text);
std::string toUpper(std::string_view text);

// Full case folding: the form to compare case-insensitively ("Straße" and "STRASSE" fold to
// the same text). Not meant for display.
std::string foldCase(std::string_view text);

bool equalsIgnoreCase(std::string_view a, std::string_view b);
// True when the folded haystack contains the folded needle; an empty needle is contained in
// every text.
bool containsIgnoreCase(std::string_view haystack, std::string_view needle);

}  // namespace kestrova::text
