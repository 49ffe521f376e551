/*
 * Prepares markdown text for the reader and puts the results right in the Document afterwards.
 * protectMathInMarkdown takes formulas out and leaves numbered tokens; restoreMathPlaceholders,
 * run on the blocks read from that text, looks each number up in the same list, so the list must
 * reach it unchanged and in order. The link functions work on text alone: labelCitations produces
 * wiki links, which wikiLinksToMarkdownLinks can turn into markdown links, and
 * internalLinksToWikiLinks goes the other way. Bracket matching is mostly left to the scanners in
 * link_scanners.h, while the callbacks here decide what stands for a match or leave it as written.
 */
#include "document/markdown_extensions.h"

#include "document/link_scanners.h"
#include "document/text_helpers.h"

#include <algorithm>
#include <functional>

#include "core/text/case.h"
#include "core/text/percent.h"
#include "core/text/regex.h"
#include "core/text/utf.h"
#include "core/text/whitespace.h"

namespace kestrova::thought_editor {

namespace {

using text::Regex;
using text::RegexOptions;
using text::RegexSyntax;

// A token is these two private-use characters around a decimal index, so the third formula is
// U+E000, "2", U+E001. parseInlineMarkdown takes none of these characters for markup.
constexpr std::string_view kMathOpen = "\xEE\x80\x80";   // U+E000
constexpr std::string_view kMathClose = "\xEE\x80\x81";  // U+E001

// Groups 2 to 5 hold the formula of "$$", "\(", "\[" and "$" in turn. The alternatives are
// ordered: code and escapes are tried before math, and "$$" before "$". A single "$" pair allows
// no whitespace just inside it, no line break, and no digit after its close, so "$5-$10" stays
// text.
const Regex& mathPattern() {
    // Group 1 is left alone: fenced code, code spans and escapes (an escaped backtick, dollar
    // or backslash, so escaped text never opens code or math).
    static const Regex r(
        R"((```[\s\S]*?(?:```|$)|\\[\\`$]|`[^`\n]*`)|\$\$([\s\S]+?)\$\$|\\\(([\s\S]+?)\\\)|\\\[([\s\S]+?)\\\]|\$([^\s$\n](?:[^$\n]*?[^\s$\n])?)\$(?!\d))",
        RegexOptions{.syntax = RegexSyntax::EcmaScript});
    return r;
}

const Regex& codePattern() {
    static const Regex r(R"(```[\s\S]*?(?:```|$)|\\[\\`]|`[^`\n]*`)",
                         RegexOptions{.syntax = RegexSyntax::EcmaScript});
    return r;
}

// Applies `fn` to the text outside code (fences and code spans); code is copied unchanged.
std::string outsideCode(std::string_view text,
                        const std::function<std::string(std::string_view)>& fn) {
    // fn sees each stretch between two matches on its own, even an empty one, so a link with a
    // code span in its label is not seen whole. "a `b` c" gives two calls, with "a " and " c".
    std::string out;
    std::size_t from = 0;
    for (const auto& m : codePattern().findAll(text)) {
        out += fn(text.substr(from, m.start() - from));
        out.append(m.group());
        from = m.end();
    }
    out += fn(text.substr(from));
    return out;
}

bool isPunct(char c) {
    return (c >= 0x21 && c <= 0x2F) || (c >= 0x3A && c <= 0x40) || (c >= 0x5B && c <= 0x60) ||
           (c >= 0x7B && c <= 0x7E);
}

// Escapes a wiki label for a markdown link text. Escapes the label already carries (the writer
// put them there) stay as they are; a lone backslash and bare brackets are escaped.
std::string escapeLabel(std::string_view label) {
    std::string out;
    for (std::size_t i = 0; i < label.size(); ++i) {
        const char c = label[i];
        if (c == '\\') {
            // Both characters are copied and skipped together, so "a\]" is unchanged while "a]"
            // becomes "a\]". A backslash at the very end is doubled; alone it would escape the "]"
            // that closes the link.
            if (i + 1 < label.size() && isPunct(label[i + 1])) {
                out += c;
                out += label[++i];
            } else {
                out += "\\\\";
            }
        } else if (c == '[' || c == ']') {
            out += '\\';
            out += c;
        } else {
            out += c;
        }
    }
    return out;
}

}  // namespace

std::string mathMarkdown(const MathPlaceholder& p) {
    return p.isDisplay ? "$$" + p.tex + "$$" : "$" + p.tex + "$";
}

ProtectedMath protectMathInMarkdown(std::string_view text) {
    if (text.find('$') == std::string_view::npos && text.find("\\(") == std::string_view::npos &&
        text.find("\\[") == std::string_view::npos) {
        return {std::string(text), {}};
    }
    ProtectedMath out;
    std::size_t from = 0;
    for (const auto& m : mathPattern().findAll(text)) {
        out.text.append(text.substr(from, m.start() - from));
        from = m.end();
        if (m.matched(1)) {
            out.text.append(m.group());
            continue;
        }
        std::size_t ls = 0;
        if (m.start() > 0) {
            const auto nl = text.rfind('\n', m.start() - 1);
            ls = nl == std::string_view::npos ? 0 : nl + 1;
        }
        const auto before = text.substr(ls, m.start() - ls);
        if (text::trimLeft(before).starts_with('|')) {
            out.text.append(m.group());
            continue;
        }
        std::size_t g = 2;
        while (g <= 5 && !m.matched(g)) {
            ++g;
        }
        const std::string tex(text::trim(m.group(g)));
        if (tex.empty()) {
            out.text.append(m.group());
            continue;
        }
        const bool display = g == 2 || g == 4;
        // The index is the list's size before the push below, so the order of these two statements
        // matters.
        const std::string token = std::string(kMathOpen) + std::to_string(out.placeholders.size()) +
                                  std::string(kMathClose);
        out.placeholders.push_back({tex, display});
        std::size_t lineEnd = text.find('\n', m.end());
        if (lineEnd == std::string_view::npos) {
            lineEnd = text.size();
        }
        const bool alone = display && before.empty() &&
                           text::trim(text.substr(m.end(), lineEnd - m.end())).empty();
        if (!alone) {
            out.text += token;
            continue;
        }
        // Display math alone on its line becomes a paragraph of its own: make sure a blank line
        // stands before and after it (adding more would read as extra empty paragraphs).
        if (!out.text.empty() && !out.text.ends_with("\n\n")) {
            // "a\n$$x$$\nb" comes out as "a\n\n", the token, and "\n\nb": one break is added here
            // and one after the token, next to those the text already has.
            out.text += '\n';
        }
        out.text += token;
        const auto rest = text.substr(lineEnd);
        // rest starts with the line break, so this reads the line after the math. With no further
        // break find gives npos, and npos - 1 is still a count that reaches the end.
        if (rest.size() > 1 && !text::trim(rest.substr(1, rest.find('\n', 1) - 1)).empty()) {
            out.text += '\n';
        }
    }
    out.text.append(text.substr(from));
    if (out.placeholders.empty()) {
        out.text = std::string(text);
    }
    return out;
}

void restoreMathPlaceholders(Document& document, const std::vector<MathPlaceholder>& placeholders) {
    if (placeholders.empty()) {
        return;
    }
    for (auto& block : document.mutableBlocks()) {
        if (!block->isTextBlock() || block->text.text.find(u'\uE000') == std::u16string::npos) {
            continue;
        }
        AttributedText t = block->text;
        const bool code = block->isCodeBlock();
        // Handled last to first so earlier offsets stay valid.
        std::size_t pos = t.text.size();
        while (pos > 0) {
            const auto open = t.text.rfind(u'\uE000', pos - 1);
            if (open == std::u16string::npos) {
                break;
            }
            pos = open;
            std::size_t k = open + 1;
            std::size_t n = 0;
            bool digits = false;
            // Reads at most nine digits, so n stays below 1,000,000,000 and cannot overflow.
            while (k < t.text.size() && t.text[k] >= u'0' && t.text[k] <= u'9' && k - open < 10) {
                n = n * 10 + (t.text[k] - u'0');
                digits = true;
                ++k;
            }
            // The opening character may also stand in ordinary text: without digits, a closing
            // character and a known index it is left alone.
            if (!digits || k >= t.text.size() || t.text[k] != u'\uE001' ||
                n >= placeholders.size()) {
                continue;
            }
            // Read before the token is removed, so the formula keeps the styles and link that
            // covered it.
            const auto attrs = t.attributionsAt(open);
            AttributedText piece;
            if (code) {
                piece.appendPlain(text::toUtf16(mathMarkdown(placeholders[n])), attrs);
            } else {
                piece.appendPlaceholder(placeholders[n], attrs);
            }
            t = t.removed(open, k + 1).inserted(open, piece);
        }
        block = withText(*block, std::move(t));
    }
}

std::string wikiLinksToMarkdownLinks(std::string_view text) {
    if (text.find("[[") == std::string_view::npos) {
        return std::string(text);
    }
    return outsideCode(text, [](std::string_view part) {
        return replaceWikiLinks(part, [part](const LinkScanMatch& m) -> std::string {
            const auto whole = part.substr(m.start, m.end - m.start);
            // A "(" right after the brackets means a markdown link whose label is itself in
            // brackets, as in "[[1]](url)".
            if (m.end < part.size() && part[m.end] == '(') {
                return std::string(whole);
            }
            const auto inner = m.label;
            // Only the first bar splits: "a|b|c" has the label "a" and the target "b|c". Without a
            // bar, or with nothing after it, the one name serves as both.
            const auto bar = inner.find('|');
            const auto labelPart = bar == std::string_view::npos ? inner : inner.substr(0, bar);
            const auto targetPart = bar == std::string_view::npos ? inner : inner.substr(bar + 1);
            const auto label = text::trim(labelPart);
            auto target = text::trim(targetPart);
            if (target.empty()) {
                target = label;
            }
            if (target.empty() || label.empty()) {
                return std::string(whole);
            }
            return "[" + escapeLabel(label) + "](" + std::string(kInternalLinkPrefix) +
                   text::percentEncodePath(target) + ")";
        });
    });
}

std::optional<std::string> internalLinkTarget(std::string_view url) {
    if (url.size() <= kInternalLinkPrefix.size() ||
        !text::equalsIgnoreCase(url.substr(0, kInternalLinkPrefix.size()), kInternalLinkPrefix)) {
        return std::nullopt;
    }
    auto path = url.substr(kInternalLinkPrefix.size());
    // Query and fragment go before decoding, so an encoded "?" or "#" stays part of the target:
    // "a%3Fb?x" gives "a?b".
    path = path.substr(0, path.find_first_of("?#"));
    if (path.empty()) {
        return std::nullopt;
    }
    std::string out;
    std::size_t from = 0;
    while (true) {
        const auto slash = path.find('/', from);
        // substr takes npos as "to the end" for the last segment. Empty segments are dropped, so
        // "a//b/" gives "a/b"; a segment for which percentDecode gives no value is kept as it
        // stands.
        const auto seg = path.substr(from, slash == std::string_view::npos ? slash : slash - from);
        if (!seg.empty()) {
            if (!out.empty()) {
                out += '/';
            }
            auto decoded = text::percentDecode(seg);
            out += decoded ? *decoded : std::string(seg);
        }
        if (slash == std::string_view::npos) {
            break;
        }
        from = slash + 1;
    }
    if (out.empty()) {
        return std::nullopt;
    }
    return out;
}

std::string internalLinksToWikiLinks(std::string_view text) {
    if (text.find("kestrova://thought/") == std::string_view::npos) {
        return std::string(text);
    }
    return replaceInternalLinks(text, [text](const LinkScanMatch& m) -> std::string {
        const auto whole = text.substr(m.start, m.end - m.start);
        if (m.image) {
            return std::string(whole);
        }
        auto target = internalLinkTarget(m.target);
        if (!target || text::trim(*target).empty()) {
            return std::string(whole);
        }
        // Backslash escapes in the label are carried over as they are, which is why escapeLabel
        // leaves existing ones alone.
        return "[[" + std::string(text::trim(m.label)) + "|" + *target + "]]";
    });
}

std::string labelCitations(std::string_view text) {
    // The look-around skips a citation already inside wiki brackets or used as the label of a
    // link. Group 1 is the uuid or number.
    static const Regex citation(
        R"((?<![\[\w])\[thought:([0-9a-fA-F]{8}-[0-9a-fA-F]{4}-[0-9a-fA-F]{4}-[0-9a-fA-F]{4}-[0-9a-fA-F]{12}|\d+)\](?![\(\]]))",
        RegexOptions{.syntax = RegexSyntax::EcmaScript});
    static const Regex spaces(R"(\s+)", RegexOptions{.syntax = RegexSyntax::EcmaScript});
    if (text.find("kestrova://thought/") == std::string_view::npos &&
        text.find("[thought:") == std::string_view::npos) {
        return std::string(text);
    }
    return outsideCode(text, [](std::string_view part) {
        std::string step = replaceNoteIdLinks(part, [](const LinkScanMatch& m) {
            std::string label(text::trim(spaces.replaceAll(m.label, " ")));
            std::string clean;
            for (std::size_t i = 0; i < label.size(); ++i) {
                const char c = label[i];
                // A bar or bracket would break up the wiki link being built, so "a|b [c]" becomes
                // "a·b (c)".
                clean += c == '|'   ? std::string("\xC2\xB7")
                         : c == '[' ? "("
                         : c == ']' ? ")"
                                    : std::string(1, c);
            }
            // wikiLinksToMarkdownLinks leaves a link with an empty label unconverted, so a name is
            // put in.
            if (clean.empty()) {
                clean = "Thought";
            }
            return "[[" + clean + "|" + std::string(m.target) + "]]";
        });
        return citation.replaceAllWith(step, [](const text::RegexMatch& m) {
            // The citation keeps its own brackets inside the label: "[thought:12]" becomes
            // "[[[thought:12]|12]]", and replaceWikiLinks still finds the right close, as the only
            // "]]" is the one at the end.
            return "[[" + std::string(m.group()) + "|" + std::string(m.group(1)) + "]]";
        });
    });
}

void normalizeEmailLinks(Document& document) {
    for (auto& block : document.mutableBlocks()) {
        if (!block->isTextBlock()) {
            continue;
        }
        if (auto cleaned = withoutMailtoSelfLinks(block->text)) {
            block = withText(*block, std::move(*cleaned));
        }
    }
}

Attribution citationLinkAttribution(int n) {
    return Attribution::link(std::string(kCitationScheme) + ":" + std::to_string(n));
}

}  // namespace kestrova::thought_editor
