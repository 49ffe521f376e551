// Python-style literals: what reads, what does not, and that deep nesting is refused, not a
// stack overflow.
#include <gtest/gtest.h>

#include "features/ai/harness/tools/ai_python_literal.h"

namespace kestrova::ai {
namespace {

// Parses Python-style text and compares the result with compact JSON, then checks that malformed
// or too deeply nested text gives no value.
TEST(AiPythonLiteralTest, ReadsLiteralsAndRefusesEverythingElse) {
    // Tuples become arrays, number keys become strings, an unknown escape loses its backslash, and
    // the last of two equal keys wins.
    const std::vector<std::pair<std::string, std::string>> readable = {
        {"{'a': 1, 'b': [True, None, 'x']}", R"({"a":1,"b":[true,null,"x"]})"},
        {"('x', 2)", R"(["x",2])"},
        {"[1, 2,]", "[1,2]"},
        {"{1: 'one', 2.5: 'two'}", R"({"1":"one","2.5":"two"})"},
        {R"('it\'s')", R"("it's")"},
        {R"('a\nb')", R"("a\nb")"},
        {R"('a\qb')", R"("aqb")"},
        {"[1e3, -2, 0.5]", "[1000.0,-2,0.5]"},
        {"  ['a', \"b\"]\u00a0", R"(["a","b"])"},
        {"{'k': 1, 'k': 2}", R"({"k":2})"},
        {"False", "false"},
    };
    for (const auto& [text, json] : readable) {
        const auto value = AiPythonLiteral::parse(text);
        ASSERT_TRUE(value) << text;
        EXPECT_EQ(value->dump(), json) << text;
    }
    // None is refused alone and as a key, though it reads as null inside a list. Signs other than
    // minus and numbers without a leading digit are refused too.
    for (const std::string text : {"[1, 2)", "[1, 2", "{None: 1}", "{[1]: 2}", "'unclosed", "[+2]",
                                   "[.5]", "[1] x", "None", "", "{'a' 1}", "x"}) {
        EXPECT_FALSE(AiPythonLiteral::parse(text)) << text;
    }
}

TEST(AiPythonLiteralTest, DeepNestingIsUnreadableNotACrash) {
    const int limit = AiPythonLiteral::kMaxDepth;
    auto nested = [](int depth) { return std::string(depth, '[') + std::string(depth, ']'); };
    EXPECT_TRUE(AiPythonLiteral::parse(nested(limit)));
    // One level past kMaxDepth fails, so the limit itself is still allowed.
    EXPECT_FALSE(AiPythonLiteral::parse(nested(limit + 1)));
    // These are unclosed and could not be read anyway; the point is that parse() returns.
    EXPECT_FALSE(AiPythonLiteral::parse(std::string(1'000'000, '[')));
    EXPECT_FALSE(AiPythonLiteral::parse(std::string(200'000, '{')));
}

}  // namespace
}  // namespace kestrova::ai
