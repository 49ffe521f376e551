// Function definitions rendered into the K2 Horizon prompt: the Markdown tools block, its
// fallback to Python-style JSON lines, and the system section.
#include <gtest/gtest.h>

#include "features/ai/harness/domains/ai_tool_domains.h"
#include "features/ai/local/formats/k2_horizon_chat_format.h"
#include "features/ai/local/formats/k2_schema_text.h"

namespace kestrova::ai {
namespace {

// Mixes a required, described parameter with two optional ones that have no description, so one
// definition covers both shapes of a parameter line. The system section test uses it too.
AiFunctionDefinition readDefinition() {
    AiFunctionDefinition read;
    read.name = "read";
    read.description =
        "Read numbered lines of a note, up to 80 at a time. Give from_line and to_line to read "
        "only the part you need.";
    read.parameters = Json::parse(R"({"type": "object", "properties": {
        "path": {"type": "string", "description": "Note path, unique title, or thought:id."},
        "from_line": {"type": "integer"}, "to_line": {"type": "integer"}},
        "required": ["path"]})");
    return read;
}

// Compares the whole block as one string, so a change in spacing, order or punctuation of the
// prompt fails here.
TEST(K2ToolsBlockTest, WritesMarkdownWhenEverySchemaAllows) {
    AiFunctionDefinition none;
    none.name = "skills_list";
    none.description = "List skills.";
    // An object without properties must still get a parameters heading, followed by a single
    // "None" entry.
    none.parameters = Json::parse(R"({"type": "object", "properties": {}})");
    // No description is set, so the heading is followed directly by the blank line before the
    // parameters.
    AiFunctionDefinition edit;
    edit.name = "memory";
    // Enum values go on an indented line of their own below the parameter. The line break in the
    // other description is followed by two spaces, which keeps the second line inside its Markdown
    // list item.
    edit.parameters = Json::parse(R"({"type": "object", "properties": {
        "action": {"type": "string", "enum": ["add", "replace", "remove"]},
        "note": {"type": "string", "description": "First line\nsecond line"}}})");
    EXPECT_EQ(k2::toolsBlock({readDefinition(), none, edit}),
              "<ifm|tools>\n## read\nRead numbered lines of a note, up to 80 at a time. Give "
              "from_line and to_line to read only the part you need.\n\n**Parameters**\n- `path` "
              "*(string, required)* - Note path, unique title, or thought:id.\n- `from_line` "
              "*(integer)*\n- `to_line` *(integer)*\n\n## skills_list\nList skills.\n\n"
              "**Parameters**\n- None\n\n## memory\n\n**Parameters**\n- `action` *(string)*\n  - "
              "Allowed values: `add`, `replace`, `remove`\n- `note` *(string)* - First line\n  "
              "second line\n</ifm|tools>");
}

TEST(K2ToolsBlockTest, OneUnrenderableSchemaSwitchesEveryToolToJsonLines) {
    AiFunctionDefinition ref;
    ref.name = "linked";
    ref.description = "Uses a reference.";
    // The reference is what the Markdown form can't express. It sits in the second tool, so the
    // first one shows that the fallback covers the whole block.
    ref.parameters = Json::parse(R"({"type": "object", "properties": {"x": {"$ref": "#/x"}}})");
    const std::string block = k2::toolsBlock({calculateDefinition(), ref});
    EXPECT_TRUE(block.starts_with(
        "<ifm|tools>\n{\"type\": \"function\", \"function\": {\"name\": \"calculate\", "));
    // The newline at the start of the searched text proves that the second tool begins on its own
    // line.
    EXPECT_NE(block.find("\n{\"type\": \"function\", \"function\": {\"name\": \"linked\", "),
              std::string::npos);
    // No Markdown heading may remain, since the two forms are not mixed within a block.
    EXPECT_EQ(block.find("## "), std::string::npos);
}

TEST(K2ToolsBlockTest, PromptOpensTheAssistantTurn) {
    const K2HorizonChatFormat format;
    const std::vector<AiFormatMessage> plain = {{AiFormatRole::user, "Hi", std::nullopt, {}}};
    // With the second argument false, the prompt opens and at once closes the thinking block, so
    // the reply starts after it. Without tools or a system message there is no system section at
    // all.
    EXPECT_EQ(format.render(plain, false),
              "<|ifm|begin_of_text|><|ifm|im_start|>user\nHi<|ifm|im_end|><|ifm|im_start|>"
              "assistant\n<ifm|think>\n</ifm|think>");
    const std::vector<AiFormatMessage> withSystem = {
        {AiFormatRole::system, "Be brief.", std::nullopt, {}},
        {AiFormatRole::user, "Hi", std::nullopt, {}}};
    const std::string prompt = format.render(withSystem, true, {readDefinition()});
    EXPECT_TRUE(prompt.starts_with("<|ifm|begin_of_text|><|ifm|im_start|>system\n# Tools\n"));
    // The caller's system text follows the tool instructions inside the same system turn,
    // separated by a blank line.
    EXPECT_NE(prompt.find("as JSON literals.\n\nBe brief.<|ifm|im_end|><|ifm|im_start|>user\n"),
              std::string::npos);
    // The first and last match being the same position means the text occurs once, so it was not
    // also rendered as a separate system message.
    EXPECT_EQ(prompt.find("Be brief."), prompt.rfind("Be brief."));
    // With the argument true, the thinking block is left open for the model to continue.
    EXPECT_TRUE(prompt.ends_with("<|ifm|im_start|>assistant\n<ifm|think>\n"));
}

}  // namespace
}  // namespace kestrova::ai
