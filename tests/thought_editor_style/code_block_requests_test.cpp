// Code block requests through a real editor: turning a block into code with a language given as
// text, and storing or clearing a chosen language only while the block is still code.
#include <gtest/gtest.h>

#include "document/note_edit_commands.h"
#include "features/thought_editor/code_requests/code_block_requests.h"

namespace kestrova::thought_editor::code {
namespace {

struct Fixture {
    Fixture()
        : editor(Document({makeParagraph(AttributedText::fromUtf8("print(1)"), "paragraph", "p1")}),
                 DocumentSelection::collapsed({"p1", 3})) {
        installNoteEditHandlers(editor);
    }
    const Block& block() const { return *editor.document().byId("p1"); }
    Editor editor;
};

TEST(CodeBlockRequests, TurningIntoCodeWithALanguageArgument) {
    const std::pair<std::optional<std::string>, std::optional<std::string>> cases[] = {
        {std::nullopt, std::nullopt}, {" PY ", "python"}, {"txt", std::nullopt},
        {"cobol", std::nullopt},      {"c++", "cpp"},
    };
    for (const auto& [argument, stored] : cases) {
        Fixture f;
        f.editor.execute(turnIntoCodeBlockRequests(f.editor.selection(), argument));
        EXPECT_TRUE(f.block().isCodeBlock()) << argument.value_or("(none)");
        EXPECT_EQ(storedCodeLanguage(f.block()), stored) << argument.value_or("(none)");
        EXPECT_EQ(f.block().text.toUtf8(), "print(1)");
    }
    EXPECT_TRUE(turnIntoCodeBlockRequests(std::nullopt, "go").empty());
}

TEST(CodeBlockRequests, LanguageIsStoredOnlyOnCodeBlocks) {
    Fixture f;
    EXPECT_TRUE(setCodeLanguageRequests(f.editor.document(), "p1", "go").empty());
    EXPECT_TRUE(setCodeLanguageRequests(f.editor.document(), "missing", "go").empty());

    f.editor.execute(turnIntoCodeBlockRequests(f.editor.selection()));
    f.editor.execute(setCodeLanguageRequests(f.editor.document(), "p1", std::string("plain")));
    EXPECT_EQ(storedCodeLanguage(f.block()), "plain");
    // "Auto": the stored language goes.
    f.editor.execute(setCodeLanguageRequests(f.editor.document(), "p1", std::nullopt));
    EXPECT_EQ(storedCodeLanguage(f.block()), std::nullopt);
    EXPECT_FALSE(f.block().metadata.contains("codeLanguage"));
}

}  // namespace
}  // namespace kestrova::thought_editor::code
