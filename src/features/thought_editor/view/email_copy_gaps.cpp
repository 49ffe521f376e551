#include "features/thought_editor/view/email_copy_gaps.h"

#include "core/text/utf.h"
#include "utils/email_addresses.h"

namespace kestrova::thought_editor::view {

std::vector<EmailCopyGap> emailCopyGaps(const Block& block) {
    std::vector<EmailCopyGap> gaps;
    // The text first: it runs over every block of the note after each change, and the block's
    // type is read from its metadata.
    if (!text::containsAscii(block.text.text, '@') || !block.isTextBlock() || block.isCodeBlock()) {
        return gaps;
    }
    // Placeholders stay one character (U+FFFC), so offsets match the block's text.
    const std::string utf8 = block.text.toUtf8();
    for (const auto& match : utils::findEmailAddresses(utf8)) {
        gaps.push_back({text::utf8ToUtf16Offset(utf8, match.start),
                        text::utf8ToUtf16Offset(utf8, match.end), match.address});
    }
    return gaps;
}

}  // namespace kestrova::thought_editor::view
