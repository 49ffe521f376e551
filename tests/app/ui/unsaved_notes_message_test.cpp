// The close question's text says what closing leaves: the copies, or nothing for notes whose copy
// could not be written either.
#include <gtest/gtest.h>

#include <fstream>
#include <string>
#include <vector>

#include "app/ui/unsaved_notes_prompt.h"
#include "core/async/main_loop.h"
#include "core/async/run_until_complete.h"
#include "support/temp_dir.h"

namespace kestrova::app {
namespace {

namespace fs = std::filesystem;

// The size test has to come first: the subtraction is unsigned, so for a text shorter than the
// ending it would wrap to a huge position and compare would throw std::out_of_range.
bool endsWith(const std::string& text, const std::string& end) {
    return text.size() >= end.size() &&
           text.compare(text.size() - end.size(), end.size(), end) == 0;
}

TEST(UnsavedNotesMessage, TheLastLineSaysWhatClosingLeaves) {
    bindMainContext();
    kestrova::testing::TempDir dir;
    // Each call runs the copy through to its end, so its outcome is settled before the next step
    // changes the folder or reads the message.
    const auto keep = [](thought_editor::UnsavedNoteCopies& copies, std::int64_t id,
                         std::string title) {
        runUntilComplete(copies.keep(id, std::move(title), "text", "The disk is full."));
    };
    // A path under a plain file: no copy can be written there.
    const auto block = [](const fs::path& path) {
        // Removes whatever is at the path, a whole folder included, because a plain file cannot be
        // created over a folder. The temporary stream closes at the end of its statement, so the
        // file is on disk before the next copy is tried.
        fs::remove_all(path);
        std::ofstream(path) << "x";
    };

    thought_editor::UnsavedNoteCopies copied(dir.path() / "copies");
    keep(copied, 1, "A");
    keep(copied, 2, "B");
    EXPECT_TRUE(endsWith(unsavedNotesMessage(copied),
                         "If you close now, the text stays only in those copies."));

    block(dir.path() / "blocked");
    thought_editor::UnsavedNoteCopies refused(dir.path() / "blocked" / "copies");
    keep(refused, 1, "A");
    EXPECT_TRUE(
        endsWith(unsavedNotesMessage(refused), "If you close now, these changes are lost."));

    // The order matters here: the first copy is written while the folder is still usable, and only
    // then does a plain file take the folder's place, so the second is refused. Blocking also
    // deletes the first note's file, yet the wording expected below still counts that note among
    // the copies.
    thought_editor::UnsavedNoteCopies mixed(dir.path() / "mixed");
    keep(mixed, 1, "Kept");
    block(dir.path() / "mixed");
    keep(mixed, 2, "Lost");
    const std::string message = unsavedNotesMessage(mixed);
    EXPECT_NE(message.find("Lost (no copy could be written)"), std::string::npos) << message;
    EXPECT_TRUE(endsWith(message,
                         "If you close now, the text stays only in the copies listed; the "
                         "changes without a copy are lost."))
        << message;
}

TEST(UnsavedNotesMessage, ACopyInTheFallbackIsNamedAsTemporaryAndTheClipboardGetsEveryText) {
    bindMainContext();
    kestrova::testing::TempDir dir;
    // The profile's own folder is on the full disk.
    std::ofstream(dir.path() / "full") << "x";
    // Not created here: the copy is expected in it all the same.
    const auto fallback = dir.path() / "run";
    thought_editor::UnsavedNoteCopies copies(dir.path() / "full" / "unsaved-notes",
                                             std::vector{fallback});
    // The first folder lies under a plain file, so the copy has to land in the fallback. Its file
    // is named after the id, 3 giving note-3.md.
    runUntilComplete(copies.keep(3, "Groceries", "milk\n\n- eggs", "The disk is full."));
    runUntilComplete(copies.keep(4, "", "an untitled thought", "The disk is full."));
    const std::string message = unsavedNotesMessage(copies);
    EXPECT_NE(message.find("Groceries: a copy is in " + (fallback / "note-3.md").string() +
                           " (a temporary folder: logging out or restarting empties it)"),
              std::string::npos)
        << message;
    EXPECT_NE(message.find("The disk is full."), std::string::npos);
    // Each note becomes a heading, a blank line and its text unchanged, with a rule between notes.
    // The blank line inside the first text stays, and the empty title turns into "Untitled note".
    EXPECT_EQ(thought_editor::unsavedNotesClipboardText(copies.notes()),
              "# Groceries\n\nmilk\n\n- eggs\n\n---\n\n# Untitled note\n\nan untitled thought");
}

TEST(UnsavedNotesMessage, TheCaptureFieldsTextIsNamedByItsFirstLineAndANeverMadeNoteAsNew) {
    struct Case {
        std::string text;
        std::string quoted;
    };
    // The last two cases pin the limit of 80 as characters, not bytes. 79 letters and two é are 81
    // characters but 83 bytes: the first é is the 80th character and stays whole, where a cut at
    // byte 80 would split it.
    const std::string eighty(80, 'a');
    const std::vector<Case> cases = {
        {"  buy seeds  ", "“buy seeds”"},
        {"buy seeds\nand compost", "“buy seeds…”"},
        {eighty + "é more", "“" + eighty + "…”"},
        {std::string(79, 'a') + "éé", "“" + std::string(79, 'a') + "é…”"},
    };
    for (const auto& c : cases) {
        // Names the failing case, since the loop shares one expectation.
        SCOPED_TRACE(c.text);
        const std::string message = captureAtCloseMessage(c.text);
        EXPECT_NE(message.find("The text in the New note field is not a note yet: " + c.quoted),
                  std::string::npos)
            << message;
    }

    bindMainContext();
    kestrova::testing::TempDir dir;
    thought_editor::UnsavedNoteCopies copies(dir.path() / "copies");
    // The note has no id of its own, so one is asked for here. The same id must go to keep and to
    // copyPath, or the path looked for would be another note's. The title is empty, so the label
    // "New note" cannot come from it.
    const std::int64_t id = copies.idForNewNote();
    runUntilComplete(copies.keep(id, "", "typed ahead", "The disk is full."));
    EXPECT_NE(unsavedNotesMessage(copies).find("• New note: a copy is in " +
                                               copies.copyPath(id).string()),
              std::string::npos)
        << unsavedNotesMessage(copies);
}

}  // namespace
}  // namespace kestrova::app
