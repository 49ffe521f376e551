/*
 * Pins the tree that the TeX parser builds for each supported construct, and that a source outside
 * the subset gives no tree at all rather than a partial one. A recursive helper flattens a tree to
 * a short string, so each table row is one source beside one expected outline.
 */
#include "design/tex/tex_parse.h"

#include <gtest/gtest.h>

namespace kestrova::design {
namespace {

// A compact outline of a parse, so a table can say what each source becomes.
std::string outline(const TexNode& n) {
    std::string kids;
    for (const auto& k : n.kids) {
        kids += (kids.empty() ? "" : " ") + outline(k);
    }
    switch (n.kind) {
        case TexKind::row:
            // A row of one child prints as that child, so braces around a single item leave no
            // trace; an empty row prints as [].
            return n.kids.size() == 1 ? kids : "[" + kids + "]";
        case TexKind::frac:
            return "frac(" + kids + ")";
        case TexKind::sqrt:
            // The index follows the radicand among the children: \sqrt[3]{x} gives "sqrt(x' 3)".
            return "sqrt(" + kids + ")";
        case TexKind::scripts:
            // The children are base, subscript, superscript in that order, whatever order the
            // source has. A missing script keeps its place as an empty row, so x^2 gives "scr(x'
            // [] 2 ^)" and the flags tell which one is real.
            return "scr(" + kids + (n.hasSub ? " _" : "") + (n.hasSup ? " ^" : "") + ")";
        case TexKind::fenced:
            return n.left + kids + n.right;
        case TexKind::matrix:
            return "m" + std::to_string(n.columns) + "(" + kids + ")";
        case TexKind::space:
            return "sp";
        default:
            // The trailing mark stands for italic: the variable x prints as x', while the digit 2
            // and the name sin print bare.
            return n.text + (n.italic ? "'" : "");
    }
}

TEST(TexParse, SubsetSourcesParseToTheirShape) {
    const struct {
        const char* source;
        const char* shape;
    } cases[] = {
        {"x", "x'"},
        {"12.5+x", "[12.5 + x']"},
        {"a-b", "[a' − b']"},
        {"\\frac{1}{2}", "frac(1 2)"},
        {"x^2_i", "scr(x' i' 2 _ ^)"},
        {"x^23", "[scr(x' [] 2 ^) 3]"},
        {"\\sqrt[3]{x}", "sqrt(x' 3)"},
        {"\\alpha\\le\\Omega", "[α ≤ Ω]"},
        {"\\sum_{i=1}^{n} i", "[scr(∑ [i' = 1] n' _ ^) i']"},
        {"\\left( \\frac{a}{b} \\right)", "(frac(a' b'))"},
        {"\\left. x \\right|", "x'|"},
        {"\\begin{pmatrix} a & b \\\\ c & d \\end{pmatrix}", "(m2(a' b' c' d'))"},
        {"\\begin{matrix} 1 & 2 \\\\ 3 \\end{matrix}", "m2(1 2 3 [])"},
        {"\\text{if } x", "[if  x']"},
        {"f'(x)", "[scr(f' [] ′ ^) ( x' )]"},
        {"\\sin x", "[sin x']"},
    };
    for (const auto& c : cases) {
        const auto node = parseTex(c.source);
        ASSERT_TRUE(node) << c.source;
        EXPECT_EQ(outline(*node), c.shape) << c.source;
    }
}

TEST(TexParse, SourcesOutsideTheSubsetGiveNone) {
    // A hundred nested braces are balanced and otherwise valid, so only the depth can make the
    // parser refuse them.
    std::string deep;
    for (int i = 0; i < 100; ++i) {
        deep += "{";
    }
    deep += "x";
    for (int i = 0; i < 100; ++i) {
        deep += "}";
    }
    for (const std::string& source :
         {std::string("\\unknowncommand{x}"), std::string("\\frac{1}"), std::string("{x"),
          std::string("x}"), std::string("\\left( x"), std::string("x^^2"), std::string("a & b"),
          std::string("\\begin{tabular}x\\end{tabular}"),
          std::string("\\begin{pmatrix} a \\end{bmatrix}"), std::string(""), deep}) {
        EXPECT_FALSE(parseTex(source)) << source;
    }
}

}  // namespace
}  // namespace kestrova::design
