// Where the editor leaves a gap for an e-mail address's copy button: every address of a text
// block (never a code block), as UTF-16 offsets of the block's text; the gap follows the
// address's last character.
#pragma once

#include <cstddef>
#include <string>
#include <vector>

#include "document/document.h"

namespace kestrova::thought_editor::view {

inline constexpr double kEmailCopyGap = 18;

struct EmailCopyGap {
    std::size_t start = 0;  // UTF-16 offsets of the address
    std::size_t end = 0;
    std::string address;
    friend bool operator==(const EmailCopyGap&, const EmailCopyGap&) = default;
};

std::vector<EmailCopyGap> emailCopyGaps(const Block& block);

}  // namespace kestrova::thought_editor::view
