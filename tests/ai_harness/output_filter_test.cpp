// The model output filter: markers split anywhere, the three call syntaxes, reasoning and role
// headers, and the clean-up of finished answers.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "features/ai/harness/services/ai_call_syntax.h"
#include "features/ai/harness/services/ai_model_output_filter.h"

namespace kestrova::ai {
namespace {

using Json = nlohmann::ordered_json;
// Feeds model output to the filter in chunks and to the Gemma, JSON and XML call parsers directly,
// then compares the visible text, the reasoning and the parsed calls. The filter keeps state
// between add() calls, so a test must use one filter per stream and end it with finish() to get
// what is still held back. The split test relies on this: it cuts the same streams at many places
// and expects the result of the uncut stream. cleanAnswer() is tested apart, on complete answers.
const std::string kDelim = "<|\"|>";

// Merges the output of each add() in order, so the result does not depend on how many chunks
// carried it.
AiFilteredOutput runChunks(const std::vector<std::string>& chunks) {
    AiModelOutputFilter filter;
    AiFilteredOutput out;
    for (const auto& c : chunks)
        out = out.merge(filter.add(c));
    // Without finish() a held tail or an unclosed block at the end of the stream would be missing
    // from the result.
    return out.merge(filter.finish());
}

TEST(OutputFilterTest, MarkerSplitAcrossChunksIsNeverShown) {
    AiModelOutputFilter filter;
    // "<th" may still grow into "<think>", so only the text before it comes out now.
    const auto first = filter.add("Hello <th");
    EXPECT_EQ(first.text, "Hello ");
    const auto second = filter.add("ink>plan</think>world");
    EXPECT_EQ(second.text, "world");
    EXPECT_EQ(second.reasoning, "plan");
    EXPECT_TRUE(filter.finish().empty());
}

TEST(OutputFilterTest, HeldTailOnlyForPossibleMarkers) {
    AiModelOutputFilter filter;
    // The space after "<" rules out a marker, so nothing is held; "<|tool_" below is a real prefix
    // and must wait.
    EXPECT_EQ(filter.add("a < b").text, "a < b");
    EXPECT_EQ(filter.add("x <|tool_").text, "x ");
    const auto rest = filter.add("call>call:f{}<tool_call|>");
    EXPECT_EQ(rest.text, "");
    ASSERT_EQ(rest.calls.size(), 1u);
    EXPECT_EQ(rest.calls[0].name, "f");
    // An unknown tag is ordinary text; a held "<" is released at the end.
    EXPECT_EQ(filterText("<b>bold</b> <"), "<b>bold</b> <");
}

TEST(OutputFilterTest, ReasoningRoleHeadersAndTokens) {
    EXPECT_EQ(runChunks({"<|channel>thought\nStep 1<channel|>"}).reasoning, "Step 1");
    EXPECT_EQ(runChunks({"<|im_start|>assistant\nHi<|im_end|>"}).text, "Hi");
    EXPECT_EQ(filterText("A<eos>B<|im_end|><bos>"), "AB");
    // Reasoning that is never closed still counts as reasoning, trimmed at both ends, and does not
    // leak into the text.
    const auto open = runChunks({"<think>  unfinished plan  "});
    EXPECT_EQ(open.reasoning, "unfinished plan");
    EXPECT_EQ(open.text, "");
}

TEST(OutputFilterTest, GemmaCalls) {
    const auto out = runChunks({"<|tool_call>call:search{query:" + kDelim + "rivers" + kDelim +
                                ",limit:5}" + "<tool_call|>"});
    ASSERT_EQ(out.calls.size(), 1u);
    EXPECT_EQ(out.calls[0].name, "search");
    EXPECT_EQ(out.calls[0].arguments, (Json{{"query", "rivers"}, {"limit", 5}}));
    EXPECT_TRUE(out.calls[0].arguments["limit"].is_number_integer());

    // Three calls go in and one comes out: the second has no name and the third has a key without
    // a value. The first shows that a space after "call:", quoted keys, escaped quotes and nested
    // objects all read, and that -3e2 becomes the real -300.0.
    const auto values = GemmaCallSyntax::parse(
        R"(call: a{x:[1,2.5,true,null],"k":"q\"s",n:{m:-3e2}} call:{} call:b{x:})");
    ASSERT_EQ(values.size(), 1u);
    EXPECT_EQ(values[0].arguments,
              Json::parse(R"({"x":[1,2.5,true,null],"k":"q\"s","n":{"m":-300.0}})"));
    // A number beyond any double is a malformed value, not an error; a huge integer is a real.
    EXPECT_TRUE(GemmaCallSyntax::parse("call:f{a:1e999}").empty());
    // 400 digits pass the largest double, which has 309, so the whole call is dropped.
    EXPECT_TRUE(GemmaCallSyntax::parse("call:f{a:" + std::string(400, '9') + "}").empty());
    // Twenty nines are about 1e20, too big for a 64-bit integer but well within a double.
    EXPECT_TRUE(GemmaCallSyntax::parse("call:f{a:99999999999999999999}")
                    .at(0)
                    .arguments["a"]
                    .is_number_float());
    // The text ending inside an object keeps what was read.
    EXPECT_EQ(GemmaCallSyntax::parse("call:c{a:1,").at(0).arguments, (Json{{"a", 1}}));
}

TEST(OutputFilterTest, GemmaNestingIsCappedNotRecursedForever) {
    // 100000 open brackets would exhaust the stack of a parser that recursed without a limit.
    const std::string deep =
        "call:f{a:" + std::string(100000, '[') + "1" + std::string(100000, ']') + "}";
    EXPECT_TRUE(GemmaCallSyntax::parse(deep).empty());
    // Twenty levels must still read, so the cap cannot be lowered below that.
    const std::string fine = "call:f{a:" + std::string(20, '[') + "1" + std::string(20, ']') + "}";
    EXPECT_EQ(GemmaCallSyntax::parse(fine).size(), 1u);
}

TEST(OutputFilterTest, JsonCalls) {
    // Arguments may be an object or a string holding JSON. The string for "read" is parsed, the
    // unreadable one for "x" becomes an empty object, the object without a name is skipped, and
    // "y" is found under "function" with "parameters". The "}" inside the string must not end that
    // object, and the broken tail does not spoil the calls before it.
    const auto calls = JsonCallSyntax::parse(
        R"({"name":" read ","arguments":"{\"id\":3}"} {"name":"x","arguments":"not json"})"
        R"( {"arguments":{}} {"function":{"name":"y","parameters":{"q":"}"}}} {broken)");
    ASSERT_EQ(calls.size(), 3u);
    EXPECT_EQ(calls[0].name, "read");
    EXPECT_EQ(calls[0].arguments, (Json{{"id", 3}}));
    EXPECT_EQ(calls[1].arguments, Json::object());
    EXPECT_EQ(calls[2].name, "y");
    EXPECT_EQ(calls[2].arguments, (Json{{"q", "}"}}));
}

TEST(OutputFilterTest, XmlCalls) {
    // The parser gets the text from the function name on, without the opening of the tag. Plain
    // values are trimmed and their entities decoded.
    const auto call = XmlCallSyntax::parse(R"(list><param name="folder"> A &amp; B </param>)");
    ASSERT_TRUE(call);
    EXPECT_EQ(call->name, "list");
    EXPECT_EQ(call->arguments, (Json{{"folder", "A & B"}}));
    // CDATA keeps its spaces and entities as written, and the last parameter, which is never
    // closed, runs to the end of the text.
    const auto cdata =
        XmlCallSyntax::parse("f><param name=t><![CDATA[ a &amp; b ]]></param><param name=u>x");
    ASSERT_TRUE(cdata);
    EXPECT_EQ(cdata->arguments, (Json{{"t", " a &amp; b "}, {"u", "x"}}));
    // A name may not start with a digit.
    EXPECT_FALSE(XmlCallSyntax::parse("1bad>"));
    EXPECT_EQ(runChunks({"<function name=list></function>"}).calls.size(), 1u);
}

// Every split of a stream into chunks gives what the whole stream gives.
TEST(OutputFilterTest, AnySplitGivesTheSameResult) {
    const std::vector<std::string> streams = {
        "Hello <think>plan</think>world <eos>",
        "<|im_start|>assistant\nSure.<|tool_call>call:search{query:" + kDelim + "a<b" + kDelim +
            "}<tool_call|> done<|im_end|>",
        "x <tool_call>{\"name\":\"r\",\"arguments\":{\"id\":1}}</tool_call> < y "
        "<|channel>thought\nS<channel|>",
        "<function name=\"f\"><param name=a>1 &lt; 2</param></function><start_of_turn>model\nok",
    };
    for (const auto& stream : streams) {
        const auto whole = runChunks({stream});
        for (std::size_t i = 0; i <= stream.size(); ++i) {
            // i tries each cut position and j moves on from it in steps of 3, which keeps the
            // number of runs down. When i equals j the middle chunk is empty, so empty input is
            // covered too.
            for (std::size_t j = i; j <= stream.size(); j += 3) {
                const auto split =
                    runChunks({stream.substr(0, i), stream.substr(i, j - i), stream.substr(j)});
                // ASSERT ends the test at the first bad split; the message gives the stream and
                // both cuts needed to repeat it.
                ASSERT_EQ(split.text, whole.text) << stream << " @" << i << "," << j;
                ASSERT_EQ(split.reasoning, whole.reasoning) << stream << " @" << i << "," << j;
                ASSERT_EQ(split.calls, whole.calls) << stream << " @" << i << "," << j;
            }
        }
        EXPECT_EQ(whole.text.find("<|"), std::string::npos) << stream;
    }
}

TEST(OutputFilterTest, CleanAnswer) {
    struct Case {
        std::string answer, prompt, expected;
    };
    // A tagged block that is the entire answer stays, while one before other text is removed. An
    // echoed question is matched without regard to case, spacing or question marks. Leading
    // context lines and a closing instruction to write go, and four line breaks shrink to two.
    const std::vector<Case> cases = {
        {"<evidence>a</evidence>", "q", "<evidence>a</evidence>"},
        {"  What is MY plan??\nThe plan.", "what is my plan", "The plan."},
        {"Today is Monday, 3 March.\nReply in English.\nAnswer\n\n\n\nMore", "x", "Answer\n\nMore"},
        {"<Notes>x</notes>Kept. Write the answer now please.", "", "Kept."},
    };
    for (const auto& c : cases)
        EXPECT_EQ(cleanAnswer(c.answer, c.prompt), c.expected) << c.answer;
}

}  // namespace
}  // namespace kestrova::ai
