/*
 * Divides a capture into title and body, measuring in UTF-16 units. splitCaptureText() returns
 * early when no cut is needed; otherwise it picks a cut in a UTF-16 copy and converts both sides
 * back. wordBreakIndex() supplies the cut when no early line feed does.
 */
#include "notes/logic/capture_text.h"

#include <algorithm>

#include "core/text/utf.h"
#include "core/text/whitespace.h"

namespace kestrova::notes {

long wordBreakIndex(std::u16string_view text, long start) {
    const long length = static_cast<long>(text.size());
    for (long i = std::clamp(start, 0L, length); i < length; ++i) {
        const char16_t c = text[static_cast<std::size_t>(i)];
        if (c == u' ' || c == u'\t' || c == u'\n') {
            return i;
        }
    }
    return -1;
}

CaptureSplit splitCaptureText(std::string_view text, const std::optional<std::string>& body) {
    const std::string trimmed(text::trim(text));
    if (body && !text::trim(*body).empty()) {
        return {body, trimmed};
    }
    if (text::utf16Length(trimmed) <= kCaptureTitleLimit &&
        trimmed.find('\n') == std::string::npos) {
        // `body` is absent or blank here and is handed back as it came.
        return {body, trimmed};
    }
    std::u16string units = text::toUtf16(trimmed);
    std::u16string normalised;
    normalised.reserve(units.size());
    for (std::size_t i = 0; i < units.size(); ++i) {
        // Drops the carriage return of a CR LF pair before indexes are taken, so it does not count
        // towards the limit; a lone one stays.
        if (units[i] == u'\r' && i + 1 < units.size() && units[i + 1] == u'\n') {
            continue;
        }
        normalised.push_back(units[i]);
    }
    const std::size_t firstLineFeed = normalised.find(u'\n');
    std::size_t cut = 0;
    if (firstLineFeed != std::u16string::npos && firstLineFeed <= kCaptureTitleLimit) {
        cut = firstLineFeed;
    } else {
        const long limit =
            static_cast<long>(std::min<std::size_t>(normalised.size(), kCaptureTitleLimit));
        // A 600-unit line whose first space from 480 on is at 495 is cut at 495; without such a
        // space, at 480.
        const long found = wordBreakIndex(normalised, limit);
        cut = static_cast<std::size_t>(found < 0 ? limit : found);
    }
    if (cut > 0 && cut < normalised.size() && normalised[cut - 1] >= 0xD800 &&
        normalised[cut - 1] <= 0xDBFF && normalised[cut] >= 0xDC00 && normalised[cut] <= 0xDFFF) {
        ++cut;  // never split a surrogate pair: both halves would be lost to replacement marks
    }
    const std::string before = text::fromUtf16(std::u16string_view(normalised).substr(0, cut));
    const std::string after = text::fromUtf16(std::u16string_view(normalised).substr(cut));
    CaptureSplit split;
    split.title = std::string(text::trimRight(before));
    // The character at the cut heads `after`, so this trim removes the line feed or space that
    // caused the cut.
    split.body = std::string(text::trimLeft(after));
    return split;
}

std::string previewOfTitle(std::string_view title) {
    // Without a line feed find() gives npos, and substr() then takes the whole title.
    return std::string(title.substr(0, title.find('\n')));
}

}  // namespace kestrova::notes
