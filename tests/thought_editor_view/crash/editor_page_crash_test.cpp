// The crash test through the real editor page: a process types into the page under the virtual
// display and is killed with SIGKILL at 12 random moments; every acknowledged write must be in
// the note row or its dirty draft, and the database must pass its integrity check.
#include <filesystem>
#include <random>
#include "support/test_paths.h"

#include "../../thought_editor_state/crash/crash_harness.h"
#include "support/slow_frames.h"

namespace kestrova::thought_editor {
namespace {

TEST(EditorPageCrashTest, EveryAcknowledgedKeystrokeSurvivesSigkill) {
    if (std::getenv("DISPLAY") == nullptr) {
        GTEST_SKIP() << "no display";
    }
    const auto dir = std::filesystem::temp_directory_path() /
                     ("kestrova-page-crash-" + std::to_string(::getpid()));
    std::filesystem::create_directories(dir);
    const std::string database = (dir / "kestrova_db.sqlite").string();
    std::mt19937 random(20261218);
    std::uniform_int_distribution<int> lifetime(40, 800);
    std::size_t acknowledgedSoFar = 0;
    for (int round = 0; round < 12; ++round) {
        SCOPED_TRACE("round " + std::to_string(round));
        const crash::DriverRun run =
            crash::runAndKill(KESTROVA_PAGE_CRASH_DRIVER, database, static_cast<unsigned>(random()),
                              std::chrono::milliseconds(lifetime(random)));
        ASSERT_TRUE(run.ready);
        acknowledgedSoFar = std::max(acknowledgedSoFar, run.acknowledged);
        crash::expectNoteSurvived(database, acknowledgedSoFar);
    }
    EXPECT_GT(acknowledgedSoFar, 0U);
    std::filesystem::remove_all(dir);
}

// A paste of 200 000 lines (6.9 MB), killed as soon as its draft is acknowledged: the whole
// paste is in the note's draft or row, as a typed character would be. The view's drawing of all
// of it at once held the main thread, and the draft's timer, for 13 s and more; how soon the
// draft lands is the benchmarks' to say, so the kill waits for it (bounded) instead of guessing.
TEST(EditorPageCrashTest, AHugePasteSurvivesSigkillSoonAfterIt) {
    if (std::getenv("DISPLAY") == nullptr) {
        GTEST_SKIP() << "no display";
    }
    const auto dir = std::filesystem::temp_directory_path() /
                     ("kestrova-paste-crash-" + std::to_string(::getpid()));
    std::filesystem::create_directories(dir);
    const std::string database = (dir / "kestrova_db.sqlite").string();
    constexpr int kLines = 200000;
    constexpr std::size_t kPastedAtLeast = 5'000'000;
    constexpr auto kBound = std::chrono::seconds(gtk_test::kSanitizerBuild ? 180 : 90);
    const crash::DriverRun run =
        crash::runAndKill(KESTROVA_PAGE_CRASH_DRIVER, database, 1, kBound,
                          {"paste", std::to_string(kLines)}, kPastedAtLeast);
    ASSERT_TRUE(run.ready);
    {
        db::AppDatabase db(database);
        db::installSchemaCreation(db);
        const auto note =
            runUntilComplete(db.customSelect("SELECT body_plaintext FROM thoughts WHERE id = 1"));
        ASSERT_EQ(note.size(), 1U);
        ThoughtDraftRepository drafts(db);
        const auto draft = runUntilComplete(drafts.draftFor(1));
        const std::string stored = draft && draft->dirty
                                       ? draft->draftBodyPlaintext
                                       : note[0].read<std::string>("body_plaintext");
        const std::string last = "pasted line " + std::to_string(kLines - 1) + " with some words";
        EXPECT_GE(run.acknowledged, kPastedAtLeast) << "the paste's draft was never acknowledged";
        EXPECT_GE(stored.size(), run.acknowledged);
        EXPECT_NE(stored.find("pasted line 0 with some words"), std::string::npos)
            << stored.substr(0, 80);
        EXPECT_TRUE(stored.ends_with(last))
            << stored.substr(stored.size() - std::min<std::size_t>(80, stored.size()));
        runUntilComplete(db.close());
    }
    std::filesystem::remove_all(dir);
}

}  // namespace
}  // namespace kestrova::thought_editor
