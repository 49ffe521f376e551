// The stored body forms the data layer writes: they must read back in the editor as the editor
// itself would have stored them, and a body JSON that cannot be read must be told apart from an
// empty one so nothing overwrites a body it could not read.
#include "notes/services/body_forms.h"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

namespace kestrova::notes {
namespace {

using Json = nlohmann::ordered_json;

// The attributes of the "\n" op that ends the block whose text is `text`.
Json blockAttributes(const Json& ops, const std::string& text) {
    for (std::size_t i = 0; i + 1 < ops.size(); ++i) {
        if (ops[i]["insert"] == text && ops[i + 1]["insert"] == "\n") {
            return ops[i + 1].value("attributes", Json::object());
        }
    }
    ADD_FAILURE() << "no block " << text << " in " << ops.dump();
    return nullptr;
}

TEST(BodyForms, MarkdownBlocksAndLinksBecomeEditorJson) {
    const StoredBodyForms forms = storedBodyFormsFromMarkdown(
        "# Plan\n\n- [ ] open\n- [x] done\n- [-] dropped\n  - [ ] nested\n\n"
        "see [[Rena|42]] and [site](https://example.com)");
    ASSERT_TRUE(forms.bodyJson.has_value());
    EXPECT_EQ(forms.bodyFormat, "superdoc");
    const Json ops = Json::parse(*forms.bodyJson)["ops"];

    struct Case {
        std::string text;
        Json attributes;
    };
    const Case cases[] = {
        {"Plan", {{"header", 1}}},
        {"open", {{"list", "unchecked"}}},
        {"done", {{"list", "checked"}}},
        {"dropped", {{"list", "unchecked"}, {"taskCancelled", true}}},
        {"nested", {{"list", "unchecked"}, {"indent", 1}}},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(blockAttributes(ops, c.text), c.attributes) << c.text;
    }
    const Json noteLink = {{"insert", "Rena"}, {"attributes", {{"link", "kestrova://thought/42"}}}};
    const Json webLink = {{"insert", "site"}, {"attributes", {{"link", "https://example.com"}}}};
    EXPECT_NE(std::find(ops.begin(), ops.end(), noteLink), ops.end()) << ops.dump();
    EXPECT_NE(std::find(ops.begin(), ops.end(), webLink), ops.end()) << ops.dump();
    EXPECT_EQ(forms.bodyPlaintext, "Plan\nopen\ndone\ndropped\nnested\nsee Rena and site");

    // What was written reads back to the same blocks.
    const auto markdown = bodyFormConverter().jsonToMarkdown(*forms.bodyJson);
    ASSERT_TRUE(markdown.has_value());
    EXPECT_EQ(storedBodyFormsFromMarkdown(*markdown).bodyJson, forms.bodyJson);
}

TEST(BodyForms, BlankBodiesStayMarkdownWithoutJson) {
    for (const std::string blank : {"", "  \n\t\n"}) {
        const StoredBodyForms forms = storedBodyFormsFromMarkdown(blank);
        EXPECT_EQ(forms.bodyFormat, "markdown");
        EXPECT_FALSE(forms.bodyJson.has_value());
        EXPECT_EQ(forms.bodyPlaintext, "");
    }
}

TEST(BodyForms, UnreadableJsonIsNotAnEmptyBody) {
    const BodyFormConverter& converter = bodyFormConverter();
    std::string deep(600, '[');
    deep += std::string(600, ']');
    for (const std::string& bad : {std::string("{\"ops\":"), std::string(R"({"ops":5})"),
                                   std::string("\"text\""), std::string("42"), deep}) {
        EXPECT_FALSE(converter.jsonToMarkdown(bad).has_value()) << bad.substr(0, 20);
        EXPECT_FALSE(converter.jsonToPlaintext(bad).has_value()) << bad.substr(0, 20);
    }
    EXPECT_EQ(converter.jsonToPlaintext(R"({"ops":[]})"), "");
    EXPECT_EQ(converter.jsonToPlaintext(R"([{"insert":"bare list\n"}])"), "bare list");
}

}  // namespace
}  // namespace kestrova::notes
