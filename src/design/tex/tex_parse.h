// The TeX subset formulas are written in (reply math, note math): letters, numbers and
// operators, Greek letters, fractions, scripts, roots, big operators with limits, named
// functions, "\left"/"\right" delimiters, "\text" and small matrices. A source outside the subset
// (an unknown command, unbalanced braces, a "\left" without its "\right", nesting past a sane
// depth) parses as none, and the caller shows the raw source instead.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace kestrova::design {

enum class TexKind {
    row,      // kids laid side by side
    ord,      // a variable (italic) or other ordinary symbol
    number,   // digits and the decimal point
    bin,      // binary operator: + − × ·
    rel,      // relation: = < ≤ → ∈
    open,     // ( [ {
    close,    // ) ] }
    punct,    // , ;
    op,       // a named function (sin, log) or a big operator (∑ ∫)
    text,     // upright words from \text and \mathrm
    frac,     // kids: numerator, denominator
    sqrt,     // kids: radicand, then the index when there is one
    scripts,  // kids: base, subscript, superscript (an empty row when absent)
    fenced,   // kids: body; left and right delimiters ("" for none)
    matrix,   // kids: cells row by row; `columns` wide
    space,    // `space` em of room (negative for \!)
};

struct TexNode {
    TexKind kind = TexKind::row;
    std::string text;  // the symbol's UTF-8 text
    bool italic = false;
    bool bold = false;
    bool largeOp = false;  // ∑ ∏ ∫: grows in display style, limits above and below for ∑ ∏
    bool limits = false;
    bool hasSub = false;
    bool hasSup = false;
    double space = 0;
    int columns = 0;
    std::string left;
    std::string right;
    std::vector<TexNode> kids;
};

std::optional<TexNode> parseTex(std::string_view source);

}  // namespace kestrova::design
