/*
 * Removes mailto links that add nothing to the text they cover. Each link span is compared with
 * its covered text, and the result is built only once a first match is found.
 */
#include "document/text_helpers.h"

#include "core/text/case.h"
#include "core/text/percent.h"
#include "core/text/utf.h"
#include "core/text/whitespace.h"

namespace kestrova::thought_editor {
namespace {

bool linksToItself(std::string_view link, std::string_view covered) {
    const std::string_view url = text::trim(link);
    if (url.size() < 7 || !text::equalsIgnoreCase(url.substr(0, 7), "mailto:")) {
        return false;
    }
    const std::string_view address = url.substr(7);
    // A query part can carry a subject or body, so such a link says more than its text and stays.
    if (address.find('?') != std::string_view::npos) {
        return false;
    }
    const auto decoded = text::percentDecode(address);
    return decoded && text::equalsIgnoreCase(text::trim(*decoded), text::trim(covered));
}

}  // namespace

std::optional<AttributedText> withoutMailtoSelfLinks(const AttributedText& text) {
    if (text.text.find(u'@') == std::u16string::npos) {
        return std::nullopt;
    }
    std::optional<AttributedText> copy;
    for (const auto& span : text.spans) {
        if (span.attribution.kind != Attribution::Kind::Link) {
            continue;
        }
        const std::string covered = text::fromUtf16(
            std::u16string_view(text.text).substr(span.start, span.end - span.start));
        if (linksToItself(span.attribution.value, covered)) {
            // The copy is made at the first removal. The loop walks the spans of the untouched
            // input, so removing from the copy cannot disturb the iteration.
            if (!copy) {
                copy = text;
            }
            copy->removeAttribution(span.attribution, span.start, span.end);
        }
    }
    return copy;
}

}  // namespace kestrova::thought_editor
