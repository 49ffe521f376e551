// A database that refuses writes: the failure is on the state at once, in words with a way out;
// the text is kept in a copy beside the profile until a save of it succeeds; an editor disposed
// meanwhile still leaves its copy; the copies are written in order.
#include <gtest/gtest.h>

#include <cerrno>
#include <cstdlib>
#include <fstream>
#include <sstream>

#include "core/platform/app_directories.h"
#include "editor_state_support.h"
#include "features/thought_editor/services/unsaved_note_copies.h"
#include "support/temp_dir.h"

namespace kestrova::thought_editor {
namespace {

using namespace std::chrono_literals;
using testing::typeAtEnd;

std::string fileText(const std::filesystem::path& path) {
    std::ifstream in(path);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
}

class EditorWriteFailureTest : public ::testing::Test, public testing::EditorStateFixture {
  protected:
    void SetUp() override {
        folder = std::filesystem::temp_directory_path() /
                 ("kv-write-failure-" + std::to_string(::getpid()));
        std::filesystem::remove_all(folder);
        AppDirectoryOverrides overrides;
        overrides.applicationSupport = folder;
        dirs.emplace(overrides);
    }
    void TearDown() override {
        settle();
        dirs.reset();
        // A copy's write may still be finishing on its worker; its temp file must not fail the
        // clean-up of the throw-away folder.
        std::error_code ignored;
        std::filesystem::remove_all(folder, ignored);
    }
    void readOnly(bool on) {
        wait(db->customStatement(on ? "PRAGMA query_only = 1" : "PRAGMA query_only = 0"));
    }
    void settleCopies() {
        wait(pending->waitForAll());
        wait(pending->unsaved().settled());
        settle();
    }
    std::filesystem::path copyOf(std::int64_t id) { return pending->unsaved().copyPath(id); }

    std::filesystem::path folder;
    std::optional<ScopedAppDirectories> dirs;
};

TEST_F(EditorWriteFailureTest, ARefusedWriteIsShownAtOnceAndTheTextKeptUntilASaveSucceeds) {
    const auto id = createNote("Plan\nfirst line");
    auto state = openEditor(id);
    readOnly(true);
    typeAtEnd(*state, " typed while read-only");
    advance(50ms);  // the draft write fails first
    ASSERT_TRUE(state->writeFailure());
    EXPECT_NE(state->writeFailure()->message.find("read-only"), std::string::npos);
    EXPECT_EQ(state->writeFailure()->message.find("SqliteException"), std::string::npos);
    advance(200ms);
    settleCopies();
    ASSERT_TRUE(state->writeFailure()->copy);
    EXPECT_EQ(*state->writeFailure()->copy, copyOf(id));
    EXPECT_EQ(fileText(copyOf(id)), "# Plan\n\nfirst line typed while read-only");
    EXPECT_TRUE(pending->unsaved().notes().contains(id));
    EXPECT_TRUE(state->hasUnsavedChanges());

    // More typing refreshes the copy.
    typeAtEnd(*state, "!");
    advance(250ms);
    settleCopies();
    EXPECT_EQ(fileText(copyOf(id)), "# Plan\n\nfirst line typed while read-only!");

    // Writable again: the next change saves, the failure and the copy go.
    readOnly(false);
    typeAtEnd(*state, "?");
    advance(250ms);
    settleCopies();
    EXPECT_FALSE(state->writeFailure());
    EXPECT_FALSE(pending->unsaved().notes().contains(id));
    EXPECT_FALSE(std::filesystem::exists(copyOf(id)));
    EXPECT_NE(row(id).body.find("read-only!?"), std::string::npos);
    state->dispose();
}

TEST_F(EditorWriteFailureTest, AnEditorClosedWhileWritesFailLeavesItsCopy) {
    const auto id = createNote("Trip\nday one");
    auto state = openEditor(id);
    readOnly(true);
    typeAtEnd(*state, " and two");
    state->dispose();  // within the draft delay: only the handed-over writes carry the text
    state.reset();
    settleCopies();
    EXPECT_TRUE(pending->unsaved().notes().contains(id));
    EXPECT_EQ(fileText(copyOf(id)), "# Trip\n\nday one and two");
    EXPECT_EQ(wait(thoughts->getThoughtById(id))->body.find("two"), std::string::npos);
}

TEST_F(EditorWriteFailureTest, APauseFlushIsTrackedSoAClosingAppLearnsOfItsFailure) {
    const auto id = createNote("Quick\nnote");
    auto state = openEditor(id);
    readOnly(true);
    typeAtEnd(*state, " last words");
    state->appLifecycleChanged(AppLifecycleState::paused);
    wait(pending->waitForAll());
    EXPECT_TRUE(pending->unsaved().notes().contains(id));
    EXPECT_TRUE(state->writeFailure());
    state->dispose();
}

TEST(UnsavedNoteCopies, LaterCopiesWinAndAReleaseRemovesTheFile) {
    const auto folder = std::filesystem::temp_directory_path() /
                        ("kv-unsaved-copies-" + std::to_string(::getpid()));
    std::filesystem::remove_all(folder);
    UnsavedNoteCopies copies(folder);
    // Three keeps under way at once: the file ends with the last text, only the last names it.
    std::vector<std::optional<std::optional<std::filesystem::path>>> got(3);
    auto collect = [](Task<std::optional<std::filesystem::path>> keeping,
                      std::optional<std::optional<std::filesystem::path>>* into) -> Task<void> {
        *into = co_await std::move(keeping);
    };
    spawn(collect(copies.keep(7, "T", "one", "r"), &got[0]), "test keep");
    spawn(collect(copies.keep(7, "T", "two", "r"), &got[1]), "test keep");
    spawn(collect(copies.keep(7, "", "three", "r"), &got[2]), "test keep");
    runUntilComplete(copies.settled());
    for (int i = 0; i < 20 && !got[2]; ++i) {
        pumpMainLoop();
    }
    ASSERT_TRUE(got[0] && got[1] && got[2]);
    EXPECT_FALSE(*got[0]);
    EXPECT_FALSE(*got[1]);
    EXPECT_EQ(*got[2], copies.copyPath(7));
    EXPECT_EQ(fileText(copies.copyPath(7)), "three");
    copies.release(7);
    auto d = copies.keep(8, "", "kept", "r");
    runUntilComplete(copies.settled());
    EXPECT_FALSE(std::filesystem::exists(copies.copyPath(7)));
    EXPECT_EQ(runUntilComplete(std::move(d)), copies.copyPath(8));
    EXPECT_EQ(copies.notes().size(), 1U);
    std::filesystem::remove_all(folder);
}

// Text for a note the database could not make is kept under an id no note has, in a file whose
// name a later start reads back to that id; an earlier run's copy is never written over.
TEST(UnsavedNoteCopies, TextWithoutANoteIsKeptUnderAnIdOfItsOwnBelowZero) {
    struct Case {
        std::string name;
        std::optional<std::int64_t> id;
    };
    const std::vector<Case> cases = {
        {"note-7.md", 7},
        {"new-note-12.md", -12},
        {"new-note-0.md", std::nullopt},
        {"note-.md", std::nullopt},
        {"new-note-x.md", std::nullopt},
        {"note-7.txt", std::nullopt},
        {"new-note--3.md", std::nullopt},
        {"notes.md", std::nullopt},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(noteCopyIdOf(c.name), c.id);
        if (c.id) {
            EXPECT_EQ(noteCopyFileName(*c.id), c.name);
        }
    }

    kestrova::testing::TempDir dir;
    UnsavedNoteCopies copies(dir.path() / "unsaved-notes");
    const std::int64_t first = copies.idForNewNote();
    const std::int64_t second = copies.idForNewNote();
    EXPECT_LT(first, 0);
    EXPECT_LT(second, first);
    EXPECT_EQ(copies.copyPath(first).filename(), noteCopyFileName(first));
    EXPECT_EQ(runUntilComplete(copies.keep(first, "", "typed ahead", "The disk is full.")),
              copies.copyPath(first));
    // A later run (a new set of copies) takes ids of its own.
    UnsavedNoteCopies later(dir.path() / "unsaved-notes");
    EXPECT_NE(later.idForNewNote(), first);
    EXPECT_EQ(fileText(copies.copyPath(first)), "typed ahead");
}

// A writer whose first folder refuses every copy with `error`, as a full or read-only disk does.
NoteCopyWriter refusing(const std::filesystem::path& refused, int error) {
    return [refused, error](const std::filesystem::path& file, std::string_view text) {
        if (file.parent_path() == refused) {
            throw std::system_error(error, std::generic_category(), "write copy");
        }
        writeNoteCopyFile(file, text);
    };
}

TEST(UnsavedNoteCopies, ACopyItsFolderRefusesGoesToTheFallbackAndLeavesNoOlderCopyBehind) {
    kestrova::testing::TempDir dir;
    const auto first = dir.path() / "unsaved-notes";
    const auto fallback = dir.path() / "run" / "kestrova-unsaved-notes";
    for (const int error : {ENOSPC, EROFS, EACCES}) {
        SCOPED_TRACE(error);
        // Written while the disk had room; the disk then filled.
        UnsavedNoteCopies earlier(first, std::vector{fallback});
        ASSERT_TRUE(runUntilComplete(earlier.keep(5, "Plan", "before", "r")));
        UnsavedNoteCopies copies(first, std::vector{fallback}, refusing(first, error));
        const auto path = runUntilComplete(copies.keep(5, "Plan", "after the disk filled", "r"));
        ASSERT_EQ(path, fallback / "note-5.md");
        EXPECT_EQ(fileText(*path), "# Plan\n\nafter the disk filled");
        EXPECT_FALSE(std::filesystem::exists(first / "note-5.md"));
        EXPECT_TRUE(copies.notes().at(5).copyIsTemporary);
        EXPECT_EQ(copies.folders(), (std::vector{first, fallback}));
        copies.release(5);
        runUntilComplete(copies.settled());
        EXPECT_FALSE(std::filesystem::exists(*path));
    }
    // Every folder refuses: no copy, but the note is still unsaved with its text kept in memory
    // (the close question offers it for the clipboard).
    UnsavedNoteCopies nowhere(first, std::vector{fallback}, [](const auto&, std::string_view) {
        throw std::system_error(ENOSPC, std::generic_category(), "write copy");
    });
    EXPECT_FALSE(runUntilComplete(nowhere.keep(9, "Trip", "day one", "The disk is full.")));
    ASSERT_TRUE(nowhere.notes().contains(9));
    EXPECT_TRUE(nowhere.notes().at(9).copy.empty());
    EXPECT_EQ(nowhere.notes().at(9).markdown, "day one");
}

TEST(UnsavedNoteCopies, TheFallbacksAreTheSessionsRuntimeFolderThenTheTemporaryOnePerProfile) {
    kestrova::testing::TempDir dir;
    const char* before = std::getenv("XDG_RUNTIME_DIR");
    const std::optional<std::string> saved =
        before ? std::optional<std::string>(before) : std::nullopt;
    setenv("XDG_RUNTIME_DIR", (dir.path() / "run").c_str(), 1);
    const auto one = fallbackNoteCopyFolders("/home/a/.local/share/app.kestrova");
    const auto other = fallbackNoteCopyFolders("/tmp/profile-b/app.kestrova");
    unsetenv("XDG_RUNTIME_DIR");
    const auto withoutRuntime = fallbackNoteCopyFolders("/home/a/.local/share/app.kestrova");
    if (saved) {
        setenv("XDG_RUNTIME_DIR", saved->c_str(), 1);
    }
    ASSERT_EQ(one.size(), 2U);
    EXPECT_EQ(one[0].parent_path(), dir.path() / "run" / "kestrova-unsaved-notes");
    EXPECT_EQ(one[1].parent_path().parent_path(), temporaryDirectory());
    EXPECT_NE(one[0], other[0]) << "two profiles' note ids would meet in one folder";
    ASSERT_EQ(withoutRuntime.size(), 1U);
    EXPECT_EQ(withoutRuntime[0], one[1]);
}

TEST(UnsavedNoteCopies, AFallbackFolderSomeoneElseCouldReachIsRefused) {
    kestrova::testing::TempDir dir;
    // A link planted where the shared folder goes: the text must not follow it.
    const auto elsewhere = dir.path() / "elsewhere";
    std::filesystem::create_directories(elsewhere);
    const auto planted = dir.path() / "kestrova-unsaved-notes-0";
    std::filesystem::create_directory_symlink(elsewhere, planted);
    EXPECT_THROW(writeNoteCopyFile(planted / "profile" / "note-1.md", "text"), std::system_error);
    EXPECT_TRUE(std::filesystem::is_empty(elsewhere));
    // A folder of ours left open to others is made private before the text goes in.
    const auto open = dir.path() / "open" / "copies";
    std::filesystem::create_directories(open);
    std::filesystem::permissions(open, std::filesystem::perms::all);
    writeNoteCopyFile(open / "note-1.md", "text");
    EXPECT_EQ(std::filesystem::status(open).permissions() & std::filesystem::perms::all,
              std::filesystem::perms::owner_all);
    EXPECT_EQ(
        std::filesystem::status(open / "note-1.md").permissions() & std::filesystem::perms::all,
        std::filesystem::perms::owner_read | std::filesystem::perms::owner_write);
}

TEST(UnsavedNoteCopies, FailuresAreDescribedByCodeNeverByRawText) {
    struct Case {
        int code;
        const char* says;
    };
    for (const auto& c : std::vector<Case>{{SQLITE_READONLY, "read-only"},
                                           {SQLITE_READONLY_DBMOVED, "read-only"},
                                           {SQLITE_FULL, "disk is full"},
                                           {SQLITE_IOERR_WRITE, "disk reported an error"},
                                           {SQLITE_BUSY, "busy"},
                                           {SQLITE_CONSTRAINT, "could not be saved"}}) {
        const auto text = describeWriteFailure(std::make_exception_ptr(
            db::SqliteException(c.code, "attempt to write", "INSERT INTO thoughts ...")));
        EXPECT_NE(text.find(c.says), std::string::npos) << c.code << ": " << text;
        EXPECT_EQ(text.find("INSERT"), std::string::npos);
    }
    EXPECT_NE(describeWriteFailure(std::make_exception_ptr(std::runtime_error("x"))).find("could"),
              std::string::npos);
}

}  // namespace
}  // namespace kestrova::thought_editor
