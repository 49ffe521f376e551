/*
 * Finds bracketed links in a text and builds a copy in which a callback's result stands for each
 * one. The three replace functions share one shape: find an opening bracket, settle where label
 * and target end, hand a LinkScanMatch to Rewriter, and go on from the end of the match. Label and
 * target are views into the input, so a callback must copy what it keeps beyond the life of that
 * text. Scanning stays on the input, and text a callback returns is not searched again.
 */
#include "document/link_scanners.h"

namespace kestrova::thought_editor {

namespace {

// Starts at the label's closing bracket so that it can be compared at the index labelEnd returns;
// that index plus its 21 characters is where the path begins.
constexpr std::string_view kNoteLinkOpen = "](kestrova://thought/";

// ECMAScript's "." stops at LF, CR, U+2028 and U+2029.
bool lineTerminatorAt(std::string_view text, std::size_t i) {
    const char c = text[i];
    if (c == '\n' || c == '\r') {
        return true;
    }
    return text.substr(i, 2) == "\xE2\x80" && i + 2 < text.size() &&
           (text[i + 2] == '\xA8' || text[i + 2] == '\xA9');
}

// From just after an opening "[": the position of the first "]" that no backslash escapes, or
// npos when the label cannot be closed (text ends, or a backslash stands before a line end).
// Every "[" inside the label scans to the same place, which is what keeps the callers linear:
// when the text after that "]" fails, so does every start before it.
std::size_t labelEnd(std::string_view text, std::size_t from, std::size_t& stop) {
    std::size_t k = from;
    while (k < text.size()) {
        const char c = text[k];
        if (c == ']') {
            return k;
        }
        if (c == '\\') {
            if (k + 1 >= text.size() || lineTerminatorAt(text, k + 1)) {
                // Callers resume here, as the brackets opened between from and this backslash
                // would run into it too.
                stop = k;
                return std::string_view::npos;
            }
            // Skips one byte after the backslash. If that byte begins a multi-byte character, the
            // rest of it are bytes above 0x7F, which cannot be taken for a bracket or a backslash.
            k += 2;
            continue;
        }
        ++k;
    }
    stop = text.size();
    return std::string_view::npos;
}

bool isHex(char c) {
    return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F');
}

// Gives 36 when s begins with a uuid, hex digits in either case, and 0 otherwise. What follows the
// uuid is for the caller to check.
std::size_t uuidLength(std::string_view s) {
    static constexpr int kGroups[] = {8, 4, 4, 4, 12};
    std::size_t i = 0;
    for (int g = 0; g < 5; ++g) {
        if (g > 0) {
            if (i >= s.size() || s[i] != '-') {
                return 0;
            }
            ++i;
        }
        for (int n = 0; n < kGroups[g]; ++n, ++i) {
            if (i >= s.size() || !isHex(s[i])) {
                return 0;
            }
        }
    }
    return i;
}

// Copies the text between matches and the replacement of each.
struct Rewriter {
    std::string_view text;
    std::string out{};
    std::size_t copied = 0;
    // Matches must come in rising order without overlap: a start below copied would make the
    // subtraction wrap around.
    void replace(const LinkScanMatch& m, const LinkScanReplacer& fn) {
        out.append(text.substr(copied, m.start - copied));
        out += fn(m);
        copied = m.end;
    }
    std::string finish() {
        out.append(text.substr(copied));
        return std::move(out);
    }
};

}  // namespace

std::string replaceWikiLinks(std::string_view text, const LinkScanReplacer& replace) {
    Rewriter w{text};
    std::size_t close = std::string_view::npos;
    bool closeKnown = false;
    std::size_t p = 0;
    while ((p = text.find("[[", p)) != std::string_view::npos) {
        // The first "]]" at or after the inner text's start; it only moves forward.
        if (!closeKnown || (close != std::string_view::npos && close < p + 2)) {
            close = text.find("]]", p + 2);
            closeKnown = true;
        }
        if (close == std::string_view::npos) {
            break;
        }
        if (close == p + 2) {
            ++p;
            continue;
        }
        // In "x [[a|b]] y" p is 2 and close is 7, so the label is "a|b" and the match ends at 9.
        LinkScanMatch m{p, close + 2, text.substr(p + 2, close - p - 2), {}, false};
        w.replace(m, replace);
        p = m.end;
    }
    return w.finish();
}

std::string replaceInternalLinks(std::string_view text, const LinkScanReplacer& replace) {
    Rewriter w{text};
    std::size_t paren = 0;
    bool parenKnown = false;
    std::size_t p = 0;
    while ((p = text.find('[', p)) != std::string_view::npos) {
        std::size_t stop = 0;
        const std::size_t e = labelEnd(text, p + 1, stop);
        if (e == std::string_view::npos) {
            if (stop >= text.size()) {
                break;
            }
            p = stop;
            continue;
        }
        const std::size_t targetStart = e + 2;
        const std::size_t pathStart = e + kNoteLinkOpen.size();
        bool found = e > p + 1 && text.substr(e, kNoteLinkOpen.size()) == kNoteLinkOpen;
        // A ")" found earlier still serves while it is not before pathStart, and once none is
        // found there is none further on, so the text is not read again for each link.
        if (found && (!parenKnown || (paren != std::string_view::npos && paren < pathStart))) {
            paren = text.find(')', pathStart);
            parenKnown = true;
        }
        found = found && paren != std::string_view::npos && paren > pathStart;
        if (!found) {
            p = e;
            continue;
        }
        // p > w.copied rules out p == 0 and keeps the start of the match, one lower for an image,
        // from reaching into copied text.
        const bool image = p > w.copied && text[p - 1] == '!';
        LinkScanMatch m{image ? p - 1 : p, paren + 1, text.substr(p + 1, e - p - 1),
                        text.substr(targetStart, paren - targetStart), image};
        w.replace(m, replace);
        p = m.end;
    }
    return w.finish();
}

std::string replaceNoteIdLinks(std::string_view text, const LinkScanReplacer& replace) {
    Rewriter w{text};
    std::size_t p = 0;
    while ((p = text.find('[', p)) != std::string_view::npos) {
        if (p > 0 && text[p - 1] == '!') {
            ++p;
            continue;
        }
        std::size_t stop = 0;
        const std::size_t e = labelEnd(text, p + 1, stop);
        if (e == std::string_view::npos) {
            if (stop >= text.size()) {
                break;
            }
            p = stop;
            continue;
        }
        std::size_t idEnd = 0;
        if (text.substr(e, kNoteLinkOpen.size()) == kNoteLinkOpen) {
            const std::size_t idStart = e + kNoteLinkOpen.size();
            const auto rest = text.substr(idStart);
            std::size_t n = uuidLength(rest);
            // A number such as 12345678 passes the first uuid group but lacks the dash, so the
            // digits are tried whenever a uuid does not end right at the ")".
            if (n == 0 || n >= rest.size() || rest[n] != ')') {
                n = 0;
                while (n < rest.size() && rest[n] >= '0' && rest[n] <= '9') {
                    ++n;
                }
            }
            if (n > 0 && n < rest.size() && rest[n] == ')') {
                idEnd = idStart + n;
            }
        }
        if (idEnd == 0) {
            p = e;
            continue;
        }
        const std::size_t idStart = e + kNoteLinkOpen.size();
        LinkScanMatch m{p, idEnd + 1, text.substr(p + 1, e - p - 1),
                        text.substr(idStart, idEnd - idStart), false};
        w.replace(m, replace);
        p = m.end;
    }
    return w.finish();
}

}  // namespace kestrova::thought_editor
