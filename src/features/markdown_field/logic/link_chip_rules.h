// What a link chip in the markdown field does with its address: web and mail addresses open at
// once; anything else (a file, an app scheme, text without a scheme) is only opened after the
// user confirms, because a note's text may come from anywhere.
#pragma once

#include <string>
#include <string_view>

namespace kestrova::home {

enum class LinkOpenAction {
    nothing,      // empty address
    openNow,      // http, https or mailto
    askFirst,     // another scheme, or none
    unableToOpen  // not a URI at all
};

inline constexpr const char* kUnableToOpenLink = "Unable to open link";
inline constexpr const char* kLinkCopied = "Link copied to clipboard in Kestrova";

LinkOpenAction linkOpenAction(std::string_view address);
// The chip's tooltip: the trimmed address, or "Add a link".
std::string linkChipTooltip(std::string_view address);
// The preview pill's label: the trimmed address, cut to 30 UTF-16 units plus "...".
std::string linkPreviewLabel(std::string_view address);

}  // namespace kestrova::home
