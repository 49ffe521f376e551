// The formula language: precedence, references, unions, limits and every parse message with
// its offset and "incomplete" flag.
#include <gtest/gtest.h>

#include <string>

#include "document/formulas/formula_parser.h"

namespace kestrova::formulas {
namespace {

// Checks the formula parser by rendering its tree as text, where a parenthesis per operation makes
// precedence visible, and then checks errors, limits, reference lists and the tokenizer. parseShow
// parses a source and returns either the error message or the tree from show, which calls itself
// for child nodes and ref for addresses. Rows and columns are numbered from zero, so A1 prints as
// R0C0.
std::string ref(const FormulaReference& r) {
    return "R" + std::to_string(r.row) + "C" + std::to_string(r.column);
}

// A compact rendering of the tree, so precedence shows as parentheses.
std::string show(const FormulaExpression& e) {
    using K = FormulaExpression::Kind;
    switch (e.kind) {
        case K::literal:
            // Quotes set text apart from other literals: the text TRUE would print as "TRUE" and
            // the boolean as TRUE.
            return e.value.isText() ? "\"" + e.value.asText() + "\"" : e.value.displayText();
        case K::cell:
            return ref(e.reference);
        case K::range:
            return ref(e.range.first) + ":" + ref(e.range.last);
        case K::unionList: {
            std::string out = "U(";
            for (const auto& m : e.children) {
                out += show(*m) + ";";
            }
            return out + ")";
        }
        case K::group:
            // Source parentheses are a node of their own. That is how (1<2)<3 stays distinct from
            // the chained comparison, which is an error.
            return "G(" + show(*e.children[0]) + ")";
        case K::unary:
            // Percent follows its operand; the other unary operators come before it.
            return e.op == "%" ? "(" + show(*e.children[0]) + "%)"
                               : "(" + e.op + show(*e.children[0]) + ")";
        case K::binary:
            return "(" + show(*e.children[0]) + e.op + show(*e.children[1]) + ")";
        case K::call: {
            std::string out = e.name + "[";
            for (const auto& a : e.children) {
                out += show(*a) + ";";
            }
            return out + "]";
        }
    }
    // Not reached for the kinds handled above; it gives the function a value on the path after the
    // switch.
    return "?";
}

std::string parseShow(const std::string& source) {
    const ParsedFormula p = FormulaParser().parse(source);
    if (p.error) {
        return "error: " + p.error->message;
    }
    return show(*p.expression);
}

TEST(FormulaParser, PrecedenceAndShapes) {
    // Percent binds tightest, then the power, which groups from the right, then the sign, then
    // multiplication. So -2^2 negates 4, while -2*3 multiplies -2.
    const std::pair<const char*, const char*> cases[] = {
        {"=1+2*3", "(1+(2*3))"},
        {"=2^3^2", "(2^(3^2))"},
        {"=-2^2", "(-(2^2))"},
        {"=-2*3", "((-2)*3)"},
        {"=2*-3", "(2*(-3))"},
        {"=50%*2", "((50%)*2)"},
        {"=-5%", "(-(5%))"},
        {"=2^3%", "(2^(3%))"},
        {"=(1<2)<3", "(G((1<2))<3)"},
        {"= 1 + 2", "(1+2)"},
        {"=sum(a1:B2)", "SUM[R0C0:R1C1;]"},
        {"=true", "TRUE"},
        {"=False", "FALSE"},
        {"=foo", "#NAME?"},
        {"=foo(1)", "FOO[1;]"},
        {"=\"a\"\"b\"", "\"a\"b\""},
        {"=#ref!", "#REF!"},
        {"=1e5", "100000"},
        {"=1e999", "#NUM!"},
        {"=LOG10", "R9C8508"},
        {"=A1(2)", "A1[2;]"},
        {"=A0", "#NAME?"},
        {"=(A1,B2:C3)", "U(R0C0;R1C1:R2C2;)"},
        {"=(A1)", "G(R0C0)"},
        {"=(A1,#REF!)", "U(R0C0;#REF!;)"},
        {"=SUM()", "SUM[]"},
        {"=FXSHRXW1", "R0C2147483646"},
        {"=1,5", "error: Unexpected token"},
    };
    // Some rows sit on an edge. LOG10 is a cell because no parenthesis follows: L, O, G give
    // 12*676 + 15*26 + 7 = 8509, zero-based 8508, in row 9. A1(2) is a call for the opposite
    // reason. A0 has no row zero and becomes #NAME?. FXSHRXW is the last column accepted,
    // 2147483647 counted from one.
    for (const auto& [source, expected] : cases) {
        EXPECT_EQ(parseShow(source), expected) << source;
    }
}

TEST(FormulaParser, ErrorsCarryMessageOffsetAndIncompleteFlag) {
    struct Case {
        std::string source;
        const char* message;
        FormulaErrorCode code;
        // Offset into the source with the = at 0: in "=1<2<3" the second < is at 4. Empty when an
        // error has no single place.
        std::optional<int> position;
        // In these rows it is true exactly when the position is the end of the source, so typing
        // on might still mend the formula: "=A1:" is incomplete, "=A1:5" is not.
        bool incomplete;
    };
    const Case cases[] = {
        {"1+2", "Formula must start with =", FormulaErrorCode::syntax, 0, false},
        {"=", "Expected a value", FormulaErrorCode::syntax, 1, true},
        {"=1<2<3", "Parenthesize chained comparisons", FormulaErrorCode::syntax, 4, false},
        {"=1=2<3", "Parenthesize chained comparisons", FormulaErrorCode::syntax, 4, false},
        {"=\"abc", "Close the quoted string", FormulaErrorCode::syntax, 5, true},
        {"=#N/A", "Unknown error token", FormulaErrorCode::syntax, 1, false},
        {"=1e", "Complete the exponent", FormulaErrorCode::syntax, 3, true},
        {"=1E-", "Complete the exponent", FormulaErrorCode::syntax, 4, true},
        {"=1 & 2", "Unexpected character", FormulaErrorCode::syntax, 3, false},
        {"=(A1,1)", "A union must contain references or ranges", FormulaErrorCode::syntax, 7, true},
        {"=(A1,1)+2", "A union must contain references or ranges", FormulaErrorCode::syntax, 7,
         false},
        {"=A1:", "Expected a range endpoint", FormulaErrorCode::syntax, 4, true},
        {"=A1:5", "Expected a range endpoint", FormulaErrorCode::syntax, 4, false},
        {"=SUM(1,)", "Expected a value", FormulaErrorCode::syntax, 7, false},
        {"=(1", "Expected )", FormulaErrorCode::syntax, 3, true},
        {"=FXSHRXX1", "Column address is too large", FormulaErrorCode::reference, 1, false},
        {"=A2147483648", "Row address is too large", FormulaErrorCode::reference, 1, false},
        {"=A99999999999999999999999", "Row address is too large", FormulaErrorCode::reference, 1,
         false},
        // Offsets count UTF-16 units: the emoji before the bad character takes two.
        {"=\"\xF0\x9F\x98\x80\" &", "Unexpected character", FormulaErrorCode::syntax, 6, false},
    };
    for (const auto& c : cases) {
        const ParsedFormula p = FormulaParser().parse(c.source);
        // ASSERT, because the checks below dereference the error.
        ASSERT_TRUE(p.error.has_value()) << c.source;
        EXPECT_FALSE(p.expression) << c.source;
        EXPECT_EQ(p.error->message, c.message) << c.source;
        EXPECT_EQ(p.error->code, c.code) << c.source;
        EXPECT_EQ(p.error->position, c.position) << c.source;
        EXPECT_EQ(p.error->incomplete, c.incomplete) << c.source;
    }
}

TEST(FormulaParser, LimitsOnLengthTokensAndNesting) {
    const FormulaParser parser;
    // The = counts towards the length: 8193 characters are refused, and the 8192 tried below are
    // accepted.
    const std::string tooLong = "=" + std::string(8192, '1');
    EXPECT_EQ(parser.parse(tooLong).error->message, "Formula source is too long");
    EXPECT_FALSE(parser.parse(tooLong).error->position.has_value());
    EXPECT_FALSE(parser.parse("=" + std::string(8191, '1')).error.has_value());

    auto ones = [](int count) {  // 1+1+...: 2*count-1 tokens
        std::string s = "=1";
        for (int i = 1; i < count; ++i) {
            s += "+1";
        }
        return s;
    };
    // 2047 tokens plus the trailing + make 2048, still within the limit, so whatever error this
    // gives must not be the one about tokens.
    EXPECT_FALSE(parser.parse(ones(1024) + "+").error.has_value() &&
                 parser.parse(ones(1024) + "+").error->message == "Too many formula tokens");
    const std::string exactly2048 = ones(1024) + "%";  // 2047 + 1
    EXPECT_FALSE(parser.parse(exactly2048).error.has_value());
    // The 2049th token is refused, and the error points at that token, not at the start of the
    // formula.
    const ParsedFormula over = parser.parse(exactly2048 + "%");
    ASSERT_TRUE(over.error);
    EXPECT_EQ(over.error->message, "Too many formula tokens");
    EXPECT_EQ(over.error->code, FormulaErrorCode::limit);
    EXPECT_EQ(over.error->position, static_cast<int>(exactly2048.size()));

    auto nested = [](int pairs) {
        return "=" + std::string(pairs, '(') + "1" + std::string(pairs, ')');
    };
    // 63 nested pairs are accepted and 64 are refused.
    EXPECT_FALSE(parser.parse(nested(63)).error.has_value());
    const ParsedFormula deep = parser.parse(nested(64));
    ASSERT_TRUE(deep.error);
    EXPECT_EQ(deep.error->message, "Formula nesting is too deep");
    EXPECT_EQ(deep.error->code, FormulaErrorCode::limit);
    EXPECT_FALSE(deep.error->incomplete);
}

TEST(FormulaParser, ReferencesAnchorsAndPreOrderLists) {
    const ParsedFormula p = FormulaParser().parse("=SUM($B$3, B$3:$B3) + C1*(A1,A2:A3)");
    ASSERT_FALSE(p.error);
    // Single cells go into references and ranges into ranges; the ends of a range are not listed
    // as single cells. Cells inside calls and unions count too.
    ASSERT_EQ(p.references.size(), 3u);
    EXPECT_TRUE(p.references[0].absoluteRow && p.references[0].absoluteColumn);
    EXPECT_EQ(p.references[0].row, 2);
    EXPECT_EQ(p.references[0].column, 1);
    // Offsets cover the dollar signs and the end is exclusive: $B$3 occupies 5 to 8, so end is 9.
    EXPECT_EQ(p.references[0].start, 5);
    EXPECT_EQ(p.references[0].end, 9);
    EXPECT_EQ(p.references[1].row, 0);  // C1
    EXPECT_EQ(p.references[1].column, 2);
    EXPECT_EQ(p.references[2].row, 0);  // A1 inside the union
    ASSERT_EQ(p.ranges.size(), 2u);
    // Both ends are cell B3, but each keeps its own anchors: B$3 fixes the row and $B3 the column.
    EXPECT_TRUE(p.ranges[0].first.absoluteRow);
    EXPECT_FALSE(p.ranges[0].first.absoluteColumn);
    EXPECT_TRUE(p.ranges[0].last.absoluteColumn);
    EXPECT_FALSE(p.ranges[0].last.absoluteRow);
    EXPECT_EQ(p.ranges[1].cellCount(), 2);
}

TEST(FormulaTokenizer, LenientModeTurnsLexicalProblemsIntoTokens) {
    auto kinds = [](const std::u16string& source) {
        std::string out;
        for (const FormulaToken& t : tokenizeFormula(source, kDefaultFormulaLimits, true)) {
            // Joins the token texts, not their kinds. The closing token has empty text, which is
            // why the expected strings end in two bars; the leading = yields no token.
            out += t.text + "|";
        }
        return out;
    };
    EXPECT_EQ(kinds(u"=\"abc"), "abc||");
    // An unknown error token falls apart into its characters instead of failing.
    EXPECT_EQ(kinds(u"=#N/A"), "#|N|/|A||");
    EXPECT_EQ(kinds(u"=A1 & 2"), "A1|&|2||");
    // Without the third argument the same source throws, so leniency has to be asked for.
    EXPECT_THROW(tokenizeFormula(u"=#N/A", kDefaultFormulaLimits), FormulaParseFailure);
}

}  // namespace
}  // namespace kestrova::formulas
