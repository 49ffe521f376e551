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
            if (!copy) {
                copy = text;
            }
            copy->removeAttribution(span.attribution, span.start, span.end);
        }
    }
    return copy;
}

std::size_t countLines(std::string_view text) {
    if (text.empty()) {
        return 0;
    }
    std::size_t lines = 0;
    for (std::size_t i = 0; i < text.size(); ++i) {
        if (text[i] == '\n' || text[i] == '\r') {
            ++lines;
            if (text[i] == '\r' && i + 1 < text.size() && text[i + 1] == '\n') {
                ++i;
            }
        }
    }
    const char last = text.back();
    return last == '\n' || last == '\r' ? lines : lines + 1;
}

}  // namespace kestrova::thought_editor
