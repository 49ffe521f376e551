/*
 * Converts between AttributedText and inline markdown. inlineMarkdown walks the runs of equal
 * attributes, compares each with the run before it, and writes the markers that close and open
 * between them, escaping characters that would read as markup. parseInlineMarkdown works in two
 * passes: the first cuts the text into characters, style markers and link ends, and the second
 * pairs the markers and puts attributions on the resulting text. Work is done in UTF-16, so
 * offsets fit AttributedText, with conversion from and to UTF-8 at the edges. A change to a marker
 * or an escape on one side needs the matching change on the other.
 */
#include "document/markdown_inline.h"

#include <algorithm>
#include <array>
#include <optional>
#include <vector>

#include "core/text/utf.h"

namespace kestrova::thought_editor {

namespace {

using Kind = Attribution::Kind;

// Opening order of the style markers; closing runs in reverse.
constexpr std::array<std::pair<Kind, std::u16string_view>, 5> kMarkers{{
    {Kind::Code, u"`"},
    {Kind::Bold, u"**"},
    {Kind::Italics, u"*"},
    {Kind::Strikethrough, u"~"},
    {Kind::Underline, u"\u00AC"},
}};

bool isAsciiPunct(char16_t c) {
    return (c >= 0x21 && c <= 0x2F) || (c >= 0x3A && c <= 0x40) || (c >= 0x5B && c <= 0x60) ||
           (c >= 0x7B && c <= 0x7E);
}
// U+00AC is the underline marker, so a literal one must be escapable although it is not ASCII.
bool isEscapable(char16_t c) {
    return isAsciiPunct(c) || c == u'\u00AC';
}
// Every character above 0x7F counts as part of a word, letters and symbols alike, so "_" between
// two accented letters is kept as text.
bool isAlnum16(char16_t c) {
    return (c >= u'0' && c <= u'9') || (c >= u'a' && c <= u'z') || (c >= u'A' && c <= u'Z') ||
           c > 0x7F;
}
bool isSpace16(char16_t c) {
    return c == u' ' || c == u'\t' || c == u'\n';
}

// Would this line, read at a block start, become something other than paragraph text?
bool lineNeedsEscape(std::u16string_view line) {
    std::size_t i = 0;
    while (i < line.size() && (line[i] == u' ' || line[i] == u'\t')) {
        ++i;
    }
    if (i >= line.size()) {
        return false;
    }
    const char16_t c = line[i];
    // Only the first character is looked at, so "-5" is escaped as well as "- item";
    // parseInlineMarkdown drops the backslash again in both cases.
    if (c == u'#' || c == u'>' || c == u'-' || c == u'+' || c == u'|' || c == u':' || c == u'=') {
        return true;
    }
    std::size_t j = i;
    while (j < line.size() && line[j] >= u'0' && line[j] <= u'9') {
        ++j;
    }
    return j > i && j < line.size() && (line[j] == u'.' || line[j] == u')');
}

bool hasKind(const std::vector<Attribution>& attrs, Kind k) {
    return std::any_of(attrs.begin(), attrs.end(), [k](const auto& a) { return a.kind == k; });
}
std::optional<std::string> linkOf(const std::vector<Attribution>& attrs) {
    for (const auto& a : attrs) {
        if (a.kind == Kind::Link) {
            return a.value;
        }
    }
    return std::nullopt;
}

// A target with a space, line break, parenthesis or angle bracket, or an empty one, is put in "<>"
// for the bracketed branch of findLinkEnd; the bare branch refuses spaces and empty addresses. "a
// b" becomes "<a b>".
std::string linkTarget(const std::string& url) {
    bool plain = !url.empty();
    for (char c : url) {
        if (c == ' ' || c == '(' || c == ')' || c == '<' || c == '>' || c == '\n') {
            plain = false;
        }
    }
    if (plain) {
        return url;
    }
    std::string out = "<";
    for (char c : url) {
        if (c == '>' || c == '<' || c == '\\') {
            out += '\\';
        }
        // A line break would end the bracketed form unread, so it is written as a space.
        out += c == '\n' ? ' ' : c;
    }
    return out + ">";
}

}  // namespace

// Works byte by byte, so chars must be ASCII; any other byte could put a backslash inside a longer
// UTF-8 character.
std::string escapeMarkdownChars(std::string_view text, std::string_view chars) {
    std::string out;
    for (char c : text) {
        if (chars.find(c) != std::string_view::npos) {
            out += '\\';
        }
        out += c;
    }
    return out;
}

std::string inlineMarkdown(const AttributedText& text, InlineMarkdownOptions options) {
    std::u16string out;
    const std::u16string& t = text.text;
    std::vector<Attribution> prev;
    bool lineStart = true;
    // "\[" would read as display math, so brackets that could form a link or a wiki link are
    // written as character references; lone brackets stay as they are.
    const bool bracketsNeedEscape =
        t.find(u"](") != std::u16string::npos || t.find(u"[[") != std::u16string::npos ||
        t.find(u"]]") != std::u16string::npos ||
        std::any_of(text.spans.begin(), text.spans.end(),
                    [](const auto& s) { return s.attribution.kind == Kind::Link; });

    auto closeStyles = [&](const std::vector<Attribution>& from, const std::vector<Attribution>& to,
                           bool all) {
        // A style may end while one opened after it goes on: bold "a", bold italic "b" and italic
        // "c" give "**a*b**c*". That reads back, since parseInlineMarkdown pairs the markers of
        // each kind on their own.
        for (auto it = kMarkers.rbegin(); it != kMarkers.rend(); ++it) {
            if (hasKind(from, it->first) && (all || !hasKind(to, it->first))) {
                out += it->second;
            }
        }
    };

    for (const auto& run : text.runs()) {
        const auto& now = run.attributions;
        const auto prevLink = linkOf(prev);
        const auto nowLink = linkOf(now);
        // A different address ends the link as much as none does, so neighbouring links stay apart
        // while runs with the same address, say around a bold word, share one pair of brackets.
        const bool linkEnds = prevLink && prevLink != nowLink;
        // A link that ends closes every style first so the "](url)" stays outside them.
        closeStyles(prev, now, linkEnds);
        if (linkEnds) {
            out += u"](" + text::toUtf16(linkTarget(*prevLink)) + u")";
        }
        std::vector<Attribution> open = linkEnds ? std::vector<Attribution>{} : prev;
        if (nowLink && nowLink != prevLink) {
            closeStyles(open, {}, true);
            open.clear();
            out += u"[";
        }
        for (const auto& [kind, marker] : kMarkers) {
            if (hasKind(now, kind) && !hasKind(open, kind)) {
                out += marker;
            }
        }
        for (std::size_t i = run.start; i < run.end; ++i) {
            const char16_t c = t[i];
            if (c == kPlaceholderChar) {
                // Math goes out as its own markdown; other placeholders stay U+FFFC.
                auto p = text.placeholders.find(i);
                if (p != text.placeholders.end()) {
                    if (const auto* math = std::get_if<MathPlaceholder>(&p->second)) {
                        out += text::toUtf16(math->isDisplay ? "$$" + math->tex + "$$"
                                                             : "$" + math->tex + "$");
                        lineStart = false;
                        continue;
                    }
                }
            }
            if (c == u'\n') {
                out += u"  \n";
                lineStart = true;
                continue;
            }
            if (lineStart) {
                lineStart = false;
                std::size_t e = t.find(u'\n', i);
                if (lineNeedsEscape(std::u16string_view(t).substr(
                        i, e == std::u16string::npos ? std::u16string::npos : e - i))) {
                    // Escape the first significant character of the line.
                    std::size_t k = i;
                    while (k < run.end && (t[k] == u' ' || t[k] == u'\t')) {
                        out += t[k++];
                    }
                    if (k < run.end) {
                        if (!(t[k] >= u'0' && t[k] <= u'9')) {
                            out += u'\\';
                            out += t[k];
                            // i is left on the character just written, and the loop's step moves
                            // past it: "# a" becomes "\# a".
                            i = k;
                            continue;
                        }
                        // "1." → "1\.": escape the punctuation after the digits.
                        while (k < run.end && t[k] >= u'0' && t[k] <= u'9') {
                            out += t[k++];
                        }
                        if (k < run.end) {
                            out += u'\\';
                            out += t[k];
                        }
                        i = k;
                        continue;
                    }
                    i = k - 1;
                    continue;
                }
            }
            if ((c == u'[' || c == u']') && bracketsNeedEscape) {
                out += c == u'[' ? u"&#91;" : u"&#93;";
                continue;
            }
            // The text of code runs is escaped as well, since parseInlineMarkdown resolves escapes
            // between backticks too.
            bool escape = false;
            switch (c) {
                case u'&':
                    // "&" matters only before "#": a typed "&#91;" is written as "\&#91;" and so
                    // does not come back as a bracket, while "a & b" stays unchanged.
                    escape = i + 1 < t.size() && t[i + 1] == u'#';
                    break;
                case u'\\':
                case u'*':
                case u'`':
                case u'~':
                case u'\u00AC':
                case u'$':
                    escape = true;
                    break;
                case u'_': {
                    // Looks at the neighbours in the whole text, across runs. "snake_case" stays
                    // as it is, matching the rule the parser applies; "_a" becomes "\_a".
                    const bool prevWord = i > 0 && isAlnum16(t[i - 1]);
                    const bool nextWord = i + 1 < t.size() && isAlnum16(t[i + 1]);
                    escape = !(prevWord && nextWord);
                    break;
                }
                case u'|':
                    escape = options.escapePipes;
                    break;
                default:
                    break;
            }
            if (escape) {
                out += u'\\';
            }
            out += c;
        }
        prev = now;
    }
    closeStyles(prev, {}, true);
    if (auto link = linkOf(prev)) {
        out += u"](" + text::toUtf16(linkTarget(*link)) + u")";
    }
    return text::fromUtf16(out);
}

namespace {

enum class Tok { Char, Marker, LinkOpen, LinkClose };

// One unit of the first pass. In a Marker token ch is the marker's character, kind its style and
// pair its length in characters, which the second pass needs to print an unpaired marker as text.
struct Token {
    Token(Tok t, char16_t c = 0, Kind k = Kind::Bold) : type(t), ch(c), kind(k) {}
    Tok type = Tok::Char;
    char16_t ch = 0;
    Kind kind = Kind::Bold;
    std::string url;       // LinkClose
    std::size_t pair = 0;  // LinkOpen: index of its LinkClose token
};

// Finds "](url)" for the "[" at `open`: returns the index of "]" and the end (one past ")").
// Each search may read to the end of the text, so all of one text's searches share `budget`
// (characters read); a search that would pass it finds nothing. Text made of thousands of
// nested brackets would otherwise cost its length squared; a note's real links never come near.
std::optional<std::tuple<std::size_t, std::size_t, std::string>> findLinkEnd(
    std::u16string_view whole, std::size_t open, std::size_t& budget) {
    // The search reads no further than the budget allows; reaching that end finds nothing.
    const std::u16string_view s = whole.substr(0, std::min(whole.size(), open + budget));
    std::size_t read = open;
    // Its destructor subtracts the characters read on every way out of the search. It refers to
    // read rather than copying it, so it sees the last value, and the clamp keeps budget from
    // wrapping below zero.
    struct Charge {
        std::size_t open;
        const std::size_t& read;
        std::size_t& budget;
        ~Charge() { budget -= std::min(budget, read - open + 1); }
    } charge{open, read, budget};
    auto found = [&](std::size_t close, std::size_t end, const std::u16string& url) {
        read = end;
        return std::optional{std::tuple{close, end, text::fromUtf16(url)}};
    };
    int depth = 0;
    for (std::size_t i = open; i < s.size(); ++i) {
        read = i;
        const char16_t c = s[i];
        if (c == u'\\' && i + 1 < s.size()) {
            ++i;
            continue;
        }
        // A blank line ends the search, so a link's label cannot run from one paragraph into the
        // next.
        if (c == u'\n' && i + 1 < s.size() && s[i + 1] == u'\n') {
            return std::nullopt;
        }
        if (c == u'[') {
            ++depth;
        } else if (c == u']') {
            // The "[" at open makes the depth 1, and the "]" that brings it to 0 is the label's
            // end. Balanced brackets inside, as in "[a [b] c](u)", are part of the label.
            if (--depth > 0) {
                continue;
            }
            if (i + 1 >= s.size() || s[i + 1] != u'(') {
                return std::nullopt;
            }
            std::size_t j = i + 2;
            std::u16string url;
            if (j < s.size() && s[j] == u'<') {
                ++j;
                while (j < s.size() && s[j] != u'>' && s[j] != u'\n') {
                    // Takes back the backslashes that linkTarget puts in, so "\>" does not end the
                    // address.
                    if (s[j] == u'\\' && j + 1 < s.size()) {
                        ++j;
                    }
                    url += s[j++];
                    read = j;
                }
                if (j + 1 >= s.size() || s[j] != u'>' || s[j + 1] != u')') {
                    return std::nullopt;
                }
                return found(i, j + 2, url);
            }
            // Parentheses in a bare address are counted, so that only an unpaired ")" ends it. For
            // "[a](b(c))" the label closes at 2, the address is "b(c)" and the end returned is 9.
            int parens = 0;
            while (j < s.size()) {
                read = j;
                const char16_t u = s[j];
                if (u == u' ' || u == u'\n') {
                    return std::nullopt;
                }
                if (u == u'(') {
                    ++parens;
                } else if (u == u')') {
                    if (parens == 0) {
                        break;
                    }
                    --parens;
                }
                url += u;
                ++j;
            }
            if (j >= s.size() || url.empty()) {
                return std::nullopt;
            }
            return found(i, j + 1, url);
        }
    }
    return std::nullopt;
}

}  // namespace

AttributedText parseInlineMarkdown(std::string_view markdown) {
    const std::u16string s = text::toUtf16(markdown);
    std::vector<Token> toks;
    toks.reserve(s.size());
    // Notes for each "]" that closes a link: which address in urls belongs to it and where
    // scanning goes on. They are filled at the "[" and used when the scan arrives at the "]", so
    // the label between is tokenised like other text and may hold styles.
    std::vector<std::size_t> linkCloseAt(s.size() + 1, std::u16string::npos);
    std::vector<std::size_t> linkSkipTo(s.size() + 1, 0);
    std::vector<std::string> urls;
    std::size_t linkBudget = 64 * s.size() + 1'000'000;
    for (std::size_t i = 0; i < s.size();) {
        const char16_t c = s[i];
        // Escapes come before the other tests, so an escaped character can start neither a marker
        // nor a link. A backslash before anything else is kept as text.
        if (c == u'\\' && i + 1 < s.size() && isEscapable(s[i + 1])) {
            toks.push_back({Tok::Char, s[i + 1]});
            i += 2;
            continue;
        }
        if (c == u'&' && (s.compare(i, 5, u"&#91;") == 0 || s.compare(i, 5, u"&#93;") == 0)) {
            toks.push_back({Tok::Char, s[i + 3] == u'1' ? u'[' : u']'});
            i += 5;
            continue;
        }
        if (linkCloseAt[i] != std::u16string::npos) {
            Token t{Tok::LinkClose};
            t.url = urls[linkCloseAt[i]];
            toks.push_back(std::move(t));
            // Jumps past the ")" so that the address is not read as text or markers.
            i = linkSkipTo[i];
            continue;
        }
        if (c == u'[') {
            if (auto end = findLinkEnd(s, i, linkBudget)) {
                auto [close, after, url] = *end;
                linkCloseAt[close] = urls.size();
                linkSkipTo[close] = after;
                urls.push_back(url);
                toks.push_back({Tok::LinkOpen});
                ++i;
                continue;
            }
        }
        auto marker = [&](Kind k, std::size_t len) {
            Token t{Tok::Marker, c, k};
            t.pair = len;
            toks.push_back(t);
            i += len;
        };
        const bool spaceBefore = i == 0 || isSpace16(s[i - 1]);
        if (c == u'`') {
            marker(Kind::Code, 1);
            continue;
        }
        if (c == u'*' || c == u'_') {
            // Three in a row are read as two and then one: "***a***" is bold and italic together.
            const std::size_t len = (i + 1 < s.size() && s[i + 1] == c) ? 2 : 1;
            const bool spaceAfter = i + len >= s.size() || isSpace16(s[i + len]);
            const bool wordBefore = i > 0 && isAlnum16(s[i - 1]);
            const bool wordAfter = i + len < s.size() && isAlnum16(s[i + len]);
            // " * " is a multiplication sign, and "_" inside a word (snake_case) is text.
            if ((spaceBefore && spaceAfter) || (c == u'_' && wordBefore && wordAfter)) {
                toks.push_back({Tok::Char, c});
                ++i;
                continue;
            }
            marker(len == 2 ? Kind::Bold : Kind::Italics, len);
            continue;
        }
        if (c == u'~') {
            marker(Kind::Strikethrough, (i + 1 < s.size() && s[i + 1] == u'~') ? 2 : 1);
            continue;
        }
        if (c == u'\u00AC') {
            marker(Kind::Underline, 1);
            continue;
        }
        toks.push_back({Tok::Char, c});
        ++i;
    }

    // A marker opens only when a marker of its kind follows somewhere later.
    std::array<std::size_t, 16> remaining{};
    // The 16-entry arrays here and below are indexed by the value of Kind, so that of a marker
    // kind must stay below 16.
    for (const auto& t : toks) {
        if (t.type == Tok::Marker) {
            ++remaining[static_cast<std::size_t>(t.kind)];
        }
    }
    AttributedText out;
    std::array<std::optional<std::size_t>, 16> openAt{};
    std::vector<std::size_t> linkStarts;
    auto emit = [&](char16_t c) { out.text.push_back(c); };
    for (const auto& t : toks) {
        switch (t.type) {
            case Tok::Char:
                emit(t.ch);
                break;
            case Tok::Marker: {
                const auto k = static_cast<std::size_t>(t.kind);
                --remaining[k];
                // Offsets are those of the output text, which lacks the paired markers. Kinds are
                // tracked apart, so pairs may cross.
                if (openAt[k]) {
                    out.addAttribution({t.kind, {}}, *openAt[k], out.text.size());
                    openAt[k].reset();
                } else if (remaining[k] > 0) {
                    openAt[k] = out.text.size();
                } else {
                    // No partner is left, so the marker turns back into its characters: "a**b" has
                    // one bold marker of length 2 and reads as "a**b".
                    for (std::size_t n = 0; n < t.pair; ++n) {
                        emit(t.ch);
                    }
                }
                break;
            }
            case Tok::LinkOpen:
                // A stack, because a label can hold another link; a close then belongs to the
                // latest open.
                linkStarts.push_back(out.text.size());
                break;
            case Tok::LinkClose:
                if (!linkStarts.empty()) {
                    out.addAttribution(Attribution::link(t.url), linkStarts.back(),
                                       out.text.size());
                    linkStarts.pop_back();
                }
                break;
        }
    }
    return out;
}

}  // namespace kestrova::thought_editor
