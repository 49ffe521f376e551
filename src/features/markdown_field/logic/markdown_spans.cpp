/*
 * Turns markdown text into a flat list of styled segments, and holds the caret and checkbox edits
 * that go with it. Builder works on UTF-16: build splits the text at newlines, line picks a block
 * form by the first test that matches, and scan walks the content for inline marks, calling itself
 * for nested ones. Segments come out in text order and cover each UTF-16 unit once, so a character
 * that draws nothing still gets a segment. The selection decides which markers show as typed.
 */
#include "features/markdown_field/logic/markdown_spans.h"

#include <glib.h>

#include <algorithm>
#include <tuple>

#include "core/text/regex.h"
#include "core/text/utf.h"
#include "core/text/whitespace.h"

namespace kestrova::home {

namespace {

using text::Regex;

// The one place that sets the EcmaScript syntax, so the patterns here agree on what their
// character classes mean.
Regex ecma(std::string_view pattern) {
    text::RegexOptions options;
    options.syntax = text::RegexSyntax::EcmaScript;
    return Regex(pattern, options);
}

// Hyphens and em dashes may mix. At most three white-space characters may lead, so "---" after
// four spaces is no rule and ends as an indented line.
const Regex& rulePattern() {
    static const Regex r = ecma(R"(^\s{0,3}([\-\u2014]{3,})\s*$)");
    return r;
}
// White space after the "#" run is required: "#tag" stays plain text, and so does a line that
// starts with seven "#".
const Regex& headingPattern() {
    static const Regex r = ecma(R"(^(#{1,6})\s+(.*)$)");
    return r;
}
// Takes only "-" with one space before the box, so "* [ ] x" falls through to the unordered list.
const Regex& todoPattern() {
    static const Regex r = ecma(R"(^(\s*)- \[( |x|X)\]\s*(.*)$)");
    return r;
}
const Regex& unorderedPattern() {
    static const Regex r = ecma(R"(^(\s*)([-*+])\s+(.*)$)");
    return r;
}
const Regex& orderedPattern() {
    static const Regex r = ecma(R"(^(\s*)(\d+\.)\s+(.*)$)");
    return r;
}
const Regex& indentedPattern() {
    static const Regex r = ecma(R"(^(\s+)(.*)$)");
    return r;
}

// Tells closingUnderscore whether an "_" touches a word. Letters and numbers of any script count,
// and so does "_" itself; combining marks do not.
bool isWordChar(char32_t c) {
    if (c == U'_')
        return true;
    switch (g_unichar_type(c)) {
        case G_UNICODE_LOWERCASE_LETTER:
        case G_UNICODE_UPPERCASE_LETTER:
        case G_UNICODE_TITLECASE_LETTER:
        case G_UNICODE_MODIFIER_LETTER:
        case G_UNICODE_OTHER_LETTER:
        case G_UNICODE_DECIMAL_NUMBER:
        case G_UNICODE_LETTER_NUMBER:
        case G_UNICODE_OTHER_NUMBER:
            return true;
        default:
            return false;
    }
}

bool isSpace16(char16_t c) {
    return text::isJsWhitespace(c);
}

// Builds the segments of one text. s_ and e_ mean something only while set_ is true: without a
// selection they stay 0, which is also a real caret position, so the tests below check set_ before
// they read them.
class Builder {
  public:
    Builder(std::u16string text, MdSelection selection, bool hideSyntax)
        : t_(std::move(text)), hide_(hideSyntax) {
        if (selection.isSet()) {
            // Base may lie after extent when the user selected backwards, so the two are sorted
            // here; an end past the text is cut to its length.
            const auto len = static_cast<long>(t_.size());
            s_ = std::min(std::min(selection.base, selection.extent), len);
            e_ = std::min(std::max(selection.base, selection.extent), len);
            set_ = true;
        }
    }

    // Moves out_ to the caller, so a Builder serves one call. Even an empty text yields one
    // zero-length segment, which means the list is never empty.
    std::vector<MdSegment> build() {
        if (t_.empty()) {
            run(0, 0, {});
            return std::move(out_);
        }
        // Each newline is its own unstyled run, so no style crosses a line. "a\n" gives "a", the
        // newline and a zero-length run for the empty last line.
        std::size_t start = 0;
        while (true) {
            const auto nl = t_.find(u'\n', start);
            const std::size_t end = nl == std::u16string::npos ? t_.size() : nl;
            line(start, end);
            if (nl == std::u16string::npos)
                break;
            run(nl, nl + 1, {});
            start = nl + 1;
        }
        return std::move(out_);
    }

  private:
    std::string utf8(std::size_t a, std::size_t b) const {
        return text::fromUtf16(std::u16string_view(t_).substr(a, b - a));
    }

    void run(std::size_t a, std::size_t b, MdStyle style) {
        MdSegment seg;
        seg.start = a;
        seg.length = b - a;
        seg.text = utf8(a, b);
        seg.style = style;
        out_.push_back(std::move(seg));
    }

    // The reference points into out_ and may dangle after the next push, so callers fill in the
    // extra fields before they add another segment.
    MdSegment& placeholder(std::size_t a, MdPlaceholder kind, MdStyle style) {
        MdSegment seg;
        seg.start = a;
        seg.length = 1;
        seg.text = utf8(a, a + 1);
        seg.kind = kind;
        seg.style = style;
        out_.push_back(std::move(seg));
        return out_.back();
    }

    // True when a marker shows as typed. Touching an edge is enough: in "**a**" a caret at 2
    // reveals the opening pair (0 to 2), and one at 3 reveals the closing pair (3 to 5) but not
    // the opening one. With no selection set the markers show, unless hide_ is on.
    bool markerTest(std::size_t a, std::size_t n) const {
        if (hide_)
            return false;
        if (!set_)
            return true;
        const auto la = static_cast<long>(a), lb = static_cast<long>(a + n);
        return (s_ < lb && la < e_) || s_ == la || s_ == lb || e_ == la || e_ == lb;
    }
    // Stricter than markerTest: a caret on either edge does not count. For "---" at 0 to 3, carets
    // at 1 and 2 overlap, those at 0 and 3 do not.
    bool overlapTest(std::size_t a, std::size_t b) const {
        return set_ && s_ < static_cast<long>(b) && static_cast<long>(a) < e_;
    }
    // `b` is the index of the closing ")", and the zone reaches one position beyond the link on
    // each side. In "see [a](b)" the link runs from 4 to 9, so a caret from 3 to 10 turns the chip
    // back into source. Unlike markerTest, no selection means false.
    bool linkTest(std::size_t a, std::size_t b) const {
        if (!set_)
            return false;
        const auto la = static_cast<long>(a), lb = static_cast<long>(b);
        if (s_ == e_)
            return la - 1 <= s_ && s_ <= lb + 1;
        return (s_ <= lb && e_ >= la) || e_ == la - 1 || s_ == lb + 1;
    }

    // Changes the role alone, so a marker keeps the level, weight and slant of the text around it.
    MdStyle markerStyle(std::size_t a, std::size_t n, MdStyle around) const {
        around.role = markerTest(a, n) ? MdRole::syntax : MdRole::hiddenMarker;
        return around;
    }

    void marker(std::size_t a, std::size_t n, MdStyle around) {
        run(a, a + n, markerStyle(a, n, around));
    }

    // Whitespace after a marker that takes one ghost; every further unit draws nothing.
    void ghostRun(std::size_t a, std::size_t b, MdPlaceholder first, MdStyle style) {
        for (std::size_t i = a; i < b; ++i)
            placeholder(i, i == a ? first : MdPlaceholder::zeroGhost, style);
    }

    // A run of spaces puts its whole width on the first unit and gives the others zero ghosts; a
    // tab counts as 8. A tab and three spaces thus become guides of 8 and 3 plus two zero ghosts,
    // five units... four segments for four units.
    void guides(std::size_t a, std::size_t b) {
        std::size_t i = a;
        while (i < b) {
            if (t_[i] == u'\t') {
                placeholder(i, MdPlaceholder::indentGuide, {}).widthInSpaces = 8;
                ++i;
            } else if (t_[i] == u' ') {
                std::size_t j = i;
                while (j < b && t_[j] == u' ')
                    ++j;
                placeholder(i, MdPlaceholder::indentGuide, {}).widthInSpaces =
                    static_cast<int>(j - i);
                for (std::size_t k = i + 1; k < j; ++k)
                    placeholder(k, MdPlaceholder::zeroGhost, {});
                i = j;
            } else {
                // Other white space (no-break space, carriage return...) is drawn as itself.
                run(i, i + 1, {});
                ++i;
            }
        }
    }

    // The first matching form wins, so the order matters. Tasks come before lists because "- [ ]
    // x" is also a valid bullet line, and the indented form comes last because quotes, tasks and
    // lists accept leading white space too.
    void line(std::size_t a, std::size_t b) {
        if (a == b) {
            run(a, a, {});
            return;
        }
        const std::string text8 = utf8(a, b);
        // Group offsets count from the start of the line; adding `a` turns them into offsets into
        // t_.
        auto g = [&](const text::RegexMatch& m, std::size_t i) {
            return std::pair<std::size_t, std::size_t>(a + m.start16(i), a + m.end16(i));
        };
        if (const auto m = rulePattern().fullMatch(text8)) {
            if (overlapTest(a, b)) {
                run(a, b, {MdRole::syntax});
                return;
            }
            // The first dash stands for the whole rule and the others become ghosts, while white
            // space on either side is hidden.
            const auto [d0, d1] = g(*m, 1);
            if (d0 > a)
                run(a, d0, {MdRole::hiddenMarker});
            placeholder(d0, MdPlaceholder::rulePrimary, {});
            for (std::size_t i = d0 + 1; i < d1; ++i)
                placeholder(i, MdPlaceholder::ruleGhost, {});
            if (b > d1)
                run(d1, b, {MdRole::hiddenMarker});
            return;
        }
        if (const auto m = headingPattern().fullMatch(text8)) {
            const int level = static_cast<int>(m->end16(1) - m->start16(1));
            const auto [c0, c1] = g(*m, 2);
            // The reveal test below spans level + 1 units, which can be less than the marker
            // drawn: in "##   T" the marker runs from 0 to 5, but a caret at 4 lies outside the
            // tested 0 to 3 and leaves it hidden.
            MdStyle heading{MdRole::heading, level};
            // The marker is the "#" run and all the white space up to the content.
            run(a, c0, markerStyle(a, static_cast<std::size_t>(level) + 1, heading));
            scan(c0, c1, heading);
            return;
        }
        std::size_t lead = a;
        while (lead < b && isSpace16(t_[lead]))
            ++lead;
        // The marker is the ">" run plus at most one space. For "  >> a" lead is 2 and m1 is 5:
        // the bar sits at 2 with length 1 but carries all of ">> " as its text, units 3 and 4 are
        // a hidden run, and the content starts at 5.
        if (lead < b && t_[lead] == u'>') {
            std::size_t m1 = lead;
            while (m1 < b && t_[m1] == u'>')
                ++m1;
            if (m1 < b && t_[m1] == u' ')
                ++m1;
            guides(a, lead);
            const bool revealed = markerTest(lead, m1 - lead);
            auto& bar =
                placeholder(lead, MdPlaceholder::quoteBar, markerStyle(lead, m1 - lead, {}));
            bar.revealed = revealed;
            bar.text = utf8(lead, m1);  // the marker text the bar shows when revealed
            if (m1 - lead >= 2)
                run(lead + 1, m1, {MdRole::hiddenMarker});
            // A quote without content still gets a zero-length run, so the line carries the
            // quote's text style.
            if (m1 == b) {
                run(b, b, {MdRole::quoteText});
            } else {
                scan(m1, b, {MdRole::quoteText});
            }
            return;
        }
        if (const auto m = todoPattern().fullMatch(text8)) {
            const auto [i0, i1] = g(*m, 1);
            const auto [c0, c1] = g(*m, 3);
            const bool checked = m->group(2) != " ";
            guides(i0, i1);
            const std::size_t markerEnd = std::min(i1 + 6, c0);
            if (overlapTest(i1, i1 + 6)) {
                run(i1, c0, {MdRole::syntax});
            } else {
                placeholder(i1, MdPlaceholder::todoGlyph, {}).checked = checked;
                for (std::size_t i = i1 + 1; i < markerEnd; ++i) {
                    placeholder(i, MdPlaceholder::todoGhost, {}).checked = checked;
                }
                for (std::size_t i = markerEnd; i < c0; ++i)
                    placeholder(i, MdPlaceholder::zeroGhost, {});
            }
            MdStyle content{checked ? MdRole::doneTask : MdRole::openTask};
            content.strikethrough = checked;
            scan(c0, c1, content);
            return;
        }
        // Both patterns number their groups alike (indent, marker, content), so one body serves
        // both. Comparing addresses works because each pattern is a single static object.
        for (const Regex* list : {&unorderedPattern(), &orderedPattern()}) {
            if (const auto m = list->fullMatch(text8)) {
                const auto [i0, i1] = g(*m, 1);
                const auto [k0, k1] = g(*m, 2);
                const auto [c0, c1] = g(*m, 3);
                guides(i0, i1);
                if (list == &unorderedPattern()) {
                    auto& bullet = placeholder(k0, MdPlaceholder::none, {MdRole::bullet});
                    bullet.text = "•";  // drawn in place of its one marker character
                } else {
                    run(k0, k1, {MdRole::number});
                }
                ghostRun(k1, c0, MdPlaceholder::bulletGhost, {});
                scan(c0, c1, {MdRole::listText});
                return;
            }
        }
        // On a line of white space only, i1 equals b: guides covers it all and scan adds nothing.
        if (const auto m = indentedPattern().fullMatch(text8)) {
            const auto [i0, i1] = g(*m, 1);
            guides(i0, i1);
            scan(i1, b, {});
            return;
        }
        scan(a, b, {});
    }

    bool at(std::size_t i, std::u16string_view marker, std::size_t b) const {
        return i + marker.size() <= b && std::u16string_view(t_).substr(i, marker.size()) == marker;
    }
    // Returns b + 1 when the marker is absent, so callers test `<= b` for a hit. The search stops
    // at b, which keeps a pair from closing outside its line or its enclosing mark.
    std::size_t findIn(std::u16string_view marker, std::size_t from, std::size_t b) const {
        const auto p = std::u16string_view(t_).substr(0, b).find(marker, from);
        return p == std::u16string_view::npos ? b + 1 : p;
    }
    // Needs i > 0. Joins a surrogate pair into one code point, so that isWordChar can classify
    // letters beyond U+FFFF.
    char32_t codePointBefore(std::size_t i) const {
        if (i >= 2 && g_unichar_type(t_[i - 1]) == G_UNICODE_SURROGATE) {
            return 0x10000 + ((static_cast<char32_t>(t_[i - 2]) - 0xD800) << 10) +
                   (t_[i - 1] - 0xDC00);
        }
        return t_[i - 1];
    }
    char32_t codePointAt(std::size_t i) const {
        if (i + 1 < t_.size() && t_[i] >= 0xD800 && t_[i] < 0xDC00) {
            return 0x10000 + ((static_cast<char32_t>(t_[i]) - 0xD800) << 10) + (t_[i + 1] - 0xDC00);
        }
        return t_[i];
    }

    // The closing "_" for an opening one at `open`, or none.
    std::optional<std::size_t> closingUnderscore(std::size_t open, std::size_t a,
                                                 std::size_t b) const {
        // An opening "_" must be followed directly by something other than white space or another
        // "_".
        if (open + 1 >= b || t_[open + 1] == u'_' || isSpace16(t_[open + 1]))
            return std::nullopt;
        // Keeps names such as snake_case_name plain. At the start of the scanned range nothing is
        // looked at before the "_", even when t_ has text there.
        if (open > a && isWordChar(codePointBefore(open)))
            return std::nullopt;
        for (std::size_t j = open + 2; j < b; ++j) {
            if (t_[j] == u'\n')
                return std::nullopt;
            if (t_[j] != u'_' || isSpace16(t_[j - 1]))
                continue;
            // An "_" followed by a word character does not close: "_snake_case_ ok" opens at 0,
            // passes over 6 and closes at 11.
            if (j + 1 == b || !isWordChar(codePointAt(j + 1)))
                return j;
        }
        return std::nullopt;
    }

    // Text from `buffer` to `i` is plain and still pending; it is flushed before any mark is
    // added, which keeps the segments in order. An unclosed mark matches no branch and simply
    // stays in that pending text.
    void scan(std::size_t a, std::size_t b, MdStyle style) {
        std::size_t buffer = a;
        auto flush = [&](std::size_t upTo) {
            if (upTo > buffer)
                run(buffer, upTo, style);
        };
        std::size_t i = a;
        while (i < b) {
            std::size_t next = 0;
            // Wiki links are tried before the single "[" of a markdown link, since both start with
            // the same character.
            if (at(i, u"[[", b) && (next = findIn(u"]]", i + 2, b)) <= b) {
                flush(i);
                wikiLink(i, next, style);
                i = buffer = next + 2;
            } else if (at(i, u"$$", b) && (next = findIn(u"$$", i + 2, b)) <= b) {
                flush(i);
                marker(i, 2, style);
                // With the selection inside, the formula is shown as ordinary text and its inline
                // marks are styled; otherwise it is one math run, and marks inside it are not
                // read.
                if (overlapTest(i, next + 2)) {
                    scan(i + 2, next, style);
                } else {
                    MdStyle math = style;
                    math.role = MdRole::math;
                    run(i + 2, next, math);
                }
                marker(next, 2, style);
                i = buffer = next + 2;
            } else if (t_[i] == u'[' && markdownLink(i, b, style, buffer, flush)) {
                i = buffer;
            } else if (auto pair = pairedMarker(i, a, b)) {
                flush(i);
                const auto [n, close, apply] = *pair;
                marker(i, n, style);
                MdStyle inner = style;
                apply(inner);
                // The inner style starts as a copy of the outer one, so "**a *b***"-like nesting
                // adds up: italic inside bold carries both flags.
                scan(i + n, close, inner);
                marker(close, n, style);
                i = buffer = close + n;
            } else {
                ++i;
            }
        }
        flush(b);
    }

    using Apply = void (*)(MdStyle&);
    // Returns the marker's length, the offset of its closing twin and the change to make to the
    // inner style, or none when the marker has no end before b. The first closing marker found is
    // taken.
    std::optional<std::tuple<std::size_t, std::size_t, Apply>> pairedMarker(std::size_t i,
                                                                            std::size_t a,
                                                                            std::size_t b) const {
        std::size_t close = 0;
        if (at(i, u"**", b) && (close = findIn(u"**", i + 2, b)) <= b) {
            return std::tuple<std::size_t, std::size_t, Apply>{2, close,
                                                               [](MdStyle& s) { s.bold = true; }};
        }
        if (at(i, u"~~", b) && (close = findIn(u"~~", i + 2, b)) <= b) {
            return std::tuple<std::size_t, std::size_t, Apply>{
                2, close, [](MdStyle& s) { s.strikethrough = true; }};
        }
        // A star followed by another star is refused, but scan then tries the second one alone:
        // "**a*" gives a plain "*" and an italic "a".
        if (t_[i] == u'*' && !(i + 1 < b && t_[i + 1] == u'*') &&
            (close = findIn(u"*", i + 1, b)) <= b) {
            return std::tuple<std::size_t, std::size_t, Apply>{1, close,
                                                               [](MdStyle& s) { s.italic = true; }};
        }
        if (t_[i] == u'_') {
            if (const auto c = closingUnderscore(i, a, b)) {
                return std::tuple<std::size_t, std::size_t, Apply>{
                    1, *c, [](MdStyle& s) { s.italic = true; }};
            }
        }
        return std::nullopt;
    }

    // Splits at the first "|". In "[[a|b]]" the label is "a", drawn one placeholder per UTF-16
    // unit with the tap target "b" on each, and "|b" collapses to ghosts.
    void wikiLink(std::size_t open, std::size_t close, MdStyle around) {
        marker(open, 2, around);
        const std::size_t inner = open + 2;
        const auto bar = std::u16string_view(t_).substr(0, close).find(u'|', inner);
        const std::size_t labelEnd = bar == std::u16string_view::npos ? close : bar;
        const auto parsed = parseWikiLink(utf8(inner, close));
        // The parsed target is empty when label and target are both blank; the label as typed then
        // stands in.
        const std::string tapTarget = parsed.target.empty() ? parsed.label : parsed.target;
        MdStyle link = around;
        link.role = MdRole::wikiLink;
        // An empty label, as in "[[|b]]", still leaves a zero-length run in the link's style.
        if (labelEnd == inner)
            run(inner, inner, link);
        for (std::size_t i = inner; i < labelEnd; ++i) {
            auto& ch = placeholder(i, MdPlaceholder::wikiLinkChar, link);
            ch.target = tapTarget;
            // A surrogate pair: the first unit draws the whole character, the second nothing.
            if (t_[i] >= 0xD800 && t_[i] < 0xDC00 && i + 1 < labelEnd)
                ch.text = utf8(i, i + 2);
            else if (t_[i] >= 0xDC00 && t_[i] < 0xE000)
                ch.text.clear();
        }
        for (std::size_t i = labelEnd; i < close; ++i)
            placeholder(i, MdPlaceholder::collapsedGhost, around);
        marker(close, 2, around);
    }

    // Adds the link at `open` and moves `buffer` past it, where scan resumes. Every refusal
    // returns before the flush, so a false result leaves scan's state and the segments untouched.
    template <typename Flush>
    bool markdownLink(std::size_t open, std::size_t b, MdStyle around, std::size_t& buffer,
                      Flush& flush) {
        const std::size_t closeLabel = findIn(u"]", open + 1, b);
        if (closeLabel >= b || closeLabel + 1 >= b || t_[closeLabel + 1] != u'(')
            return false;
        // Parentheses inside the address are counted, so "[a](b(c)d)" has the address "b(c)d".
        // closeAddress left at b means that the link is not closed.
        int depth = 0;
        std::size_t closeAddress = b;
        for (std::size_t j = closeLabel + 2; j < b; ++j) {
            if (t_[j] == u'(')
                ++depth;
            if (t_[j] == u')') {
                if (depth == 0) {
                    closeAddress = j;
                    break;
                }
                --depth;
            }
        }
        if (closeAddress == b)
            return false;
        flush(open);
        const std::size_t addr = closeLabel + 2;
        if (linkTest(open, closeAddress)) {
            MdStyle syntax = around, label = around;
            syntax.role = MdRole::syntax;
            label.role = MdRole::rawLinkLabel;
            run(open, open + 1, syntax);
            run(open + 1, closeLabel, label);
            run(closeLabel, addr, syntax);
            if (closeAddress > addr)
                run(addr, closeAddress, syntax);
            run(closeAddress, closeAddress + 1, syntax);
        } else {
            marker(open, 1, around);
            MdStyle chip = around;
            chip.role = MdRole::linkChip;
            // The first label unit carries the whole chip and the rest are ghosts. The label is
            // not scanned, so marks in it appear as typed; the address is trimmed for the chip,
            // while the ghosts below cover it blanks included.
            for (std::size_t i = open + 1; i < closeLabel; ++i) {
                if (i == open + 1) {
                    auto& seg = placeholder(i, MdPlaceholder::linkChip, chip);
                    seg.linkLabel = utf8(open + 1, closeLabel);
                    seg.linkAddress = std::string(text::trim(utf8(addr, closeAddress)));
                } else {
                    placeholder(i, MdPlaceholder::linkGhost, chip);
                }
            }
            marker(closeLabel, 1, around);
            marker(closeLabel + 1, 1, around);
            for (std::size_t i = addr; i < closeAddress; ++i)
                placeholder(i, MdPlaceholder::collapsedGhost, around);
            marker(closeAddress, 1, around);
        }
        buffer = closeAddress + 1;
        return true;
    }

    std::u16string t_;
    bool hide_;
    bool set_ = false;
    long s_ = 0;
    long e_ = 0;
    std::vector<MdSegment> out_;
};

}  // namespace

// The first "|" splits: "a|b|c" has the label "a" and the raw target "b|c". Label and raw target
// keep their blanks, the target is trimmed, and a blank target falls back to the label, so "Plan |
// " points to "Plan". Without a "|" rawTarget stays unset.
ParsedWikiLink parseWikiLink(std::string_view inner) {
    ParsedWikiLink parsed;
    const auto bar = inner.find('|');
    if (bar == std::string_view::npos) {
        parsed.label = std::string(inner);
        const auto trimmed = text::trim(inner);
        parsed.target = trimmed.empty() ? std::string(inner) : std::string(trimmed);
        return parsed;
    }
    parsed.label = std::string(inner.substr(0, bar));
    parsed.rawTarget = std::string(inner.substr(bar + 1));
    const auto target = text::trim(*parsed.rawTarget);
    parsed.target = !target.empty() ? std::string(target) : std::string(text::trim(parsed.label));
    return parsed;
}

// The selection counts UTF-16 units although the text comes in as UTF-8, and so do the start and
// length of the segments.
std::vector<MdSegment> buildMarkdownSpans(std::string_view text, MdSelection selection,
                                          bool hideSyntax) {
    return Builder(text::toUtf16(text), selection, hideSyntax).build();
}

// Moves a bare caret out of the hidden target of a piped wiki link; ranges and unset selections
// pass through unchanged.
MdSelection adjustMarkdownCaret(std::string_view text, MdSelection previous, MdSelection next) {
    if (!next.isSet() || next.base != next.extent)
        return next;
    static const Regex wiki = ecma(R"(\[\[([^\]]+)\]\])");
    const long length = static_cast<long>(text::utf16Length(text));
    const bool backward = previous.isSet() && next.base < previous.base;
    for (const auto& m : wiki.findAll(text)) {
        const auto group = m.group(1);
        const auto bar = group.find('|');
        if (bar == std::string_view::npos)
            continue;
        // In "[[a|bc]]" start is 4, just after the "|", and end is 6, just before "]]". An empty
        // target gives start equal to end and is skipped.
        const long start =
            static_cast<long>(m.start16(1) + text::utf16Length(group.substr(0, bar)) + 1);
        const long end = static_cast<long>(m.end16(1));
        if (start >= end || next.base < start || next.base >= end)
            continue;
        // Moving back goes to the end of the label, moving forward to the end of the target: with
        // the numbers above, from 6 to 5 lands on 3, and from 3 to 4 lands on 6. An unset previous
        // selection counts as forward.
        const long caret = std::clamp(backward ? std::max(start - 1, 0L) : end, 0L, length);
        return {caret, caret};
    }
    return next;
}

// `offset` is the UTF-16 position of the "-" and `checked` the state before the change. If the
// five units there are no task marker, or one in the other state, the result is none, so an
// outdated offset edits nothing unless it hits a matching marker.
std::optional<std::string> toggleTodoAt(std::string_view text, std::size_t offset, bool checked) {
    const std::u16string t = text::toUtf16(text);
    if (offset + 5 > t.size())
        return std::nullopt;
    const std::u16string_view marker = std::u16string_view(t).substr(offset, 5);
    const bool isChecked = marker == u"- [x]" || marker == u"- [X]";
    if (isChecked != checked || (!isChecked && marker != u"- [ ]"))
        return std::nullopt;
    std::u16string out = t;
    // Index 3 is the character between the brackets. One unit replaces another, so offsets
    // elsewhere in the text stay valid.
    out[offset + 3] = checked ? u' ' : u'x';
    return text::fromUtf16(out);
}

}  // namespace kestrova::home
