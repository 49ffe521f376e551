/*
 * Drives the skills and memory view and the skill detail view as real GTK widgets, over a fake
 * skill store and ports that record what the user would be asked and told. Loading and deleting
 * finish on the main loop, so the tests pump it until contents, confirmations or notices show the
 * outcome, and only then check. The fixture's shown flag decides whether sensitive notes are
 * visible. Flipping it does not update an open view: that takes a reload or the watch callback.
 */
#include <gtest/gtest.h>
#include <gtkmm/offscreenwindow.h>
#include "support/test_paths.h"

#include <filesystem>

#include "../ai_memory/skill_fixture.h"
#include "features/ai/harness/ui/ai_skills_and_memory_view.h"
#include "support/gtk_pump.h"

namespace kestrova::ai::testing {
namespace {

// A store whose saves can be made to fail, over the entries it holds in memory.
class FakeSkillStore : public AiSkillStore {
  public:
    // Hands out a copy, so a change a library makes to what it loaded reaches entries only through
    // save.
    Task<AiStoredSkills> load() override { co_return entries; }
    Task<void> save(AiStoredSkills next) override {
        // The throw comes before the assignment, so a failed save leaves the stored entries as
        // they were.
        if (failSaves) {
            throw SensitiveWriteRefused("Skills cannot be changed in this chat right now.");
        }
        entries = std::move(next);
        co_return;
    }
    AiStoredSkills entries;
    bool failSaves = false;
};

class SkillsMemoryViewTest : public SkillTest {
  protected:
    void SetUp() override {
        // Skipping here also keeps the test body from running, so no widget is built without a
        // display.
        if (!gtk_test::initGtk()) {
            GTEST_SKIP() << "no display";
        }
        // The entries are written through this object but read through another one made further
        // down, so both must work on the same stored data.
        auto normal = memoryOf(SensitiveSide::normal);
        apply(*normal, AiMemoryTarget::user, {op("add", "Prefers short answers")});
        apply(
            *normal, AiMemoryTarget::memory,
            {op("add", "Weekly notes live in the Journal folder"), op("add", "Tag recipes #food")});
        // The flag is on only while the sensitive entry is written; each test then starts with
        // sensitive notes hidden.
        shown = true;
        apply(*memoryOf(SensitiveSide::sensitive), AiMemoryTarget::sensitive,
              {op("add", "Therapy notes are in Private")});
        shown = false;
        // A built-in skill has the name tidy-notes, so this entry counts as an addition to it and
        // holds just the added text. The weekly entry has no built-in counterpart and holds a
        // whole skill text.
        fake->entries["tidy-notes"] = AiStoredSkill{"Keep dates in titles.", {}};
        fake->entries["weekly"] = AiStoredSkill{skillText("weekly"), {}};
        auto loader = [this] { return AiBuiltInSkills::load(bundle()); };
        // Reads the flag at each call, so a test can flip it after the view has been built.
        source.sensitiveNotesShown = [this] { return shown; };
        source.normalMemory = memoryOf(SensitiveSide::normal);
        source.sensitiveMemory = memoryOf(SensitiveSide::sensitive);
        source.normalSkills = std::make_shared<AiSkillLibrary>(loader, fake);
        source.sensitiveSkills = libraryOf(SensitiveSide::sensitive);
    }

    AiSkillsAndMemoryViewPorts ports() {
        AiSkillsAndMemoryViewPorts p;
        p.source = source;
        // The lambda is a coroutine and reaches the fixture through its closure, so the stored
        // function must outlive the task it returns. Set answer before pressing a button, as it is
        // read when the question is asked.
        p.confirm = [this](AiConfirmRequest request) -> Task<bool> {
            confirmations.push_back(request.title);
            co_return answer;
        };
        p.notify = [this](const std::string& message, bool error) {
            notices.push_back((error ? "error: " : "") + message);
        };
        return p;
    }
    void screenshot(Gtk::Widget& widget, int width, const std::string& name) {
        Gtk::OffscreenWindow window;
        window.set_size_request(width, 900);
        window.add(widget);
        window.show_all();
        // Gives layout and drawing time to finish before the pixels are read.
        gtk_test::pump(300);
        const auto dir = std::filesystem::path(KESTROVA_BINARY_DIR) / "screenshots";
        std::filesystem::create_directories(dir);
        window.get_pixbuf()->save((dir / (name + ".png")).string(), "png");
        EXPECT_TRUE(std::filesystem::exists(dir / (name + ".png")));
        // Detaches the widget before the window is destroyed, so the caller can go on using it;
        // the page is photographed twice this way.
        window.remove();
    }
    std::unique_ptr<AiSkillsAndMemoryView> loadedView(bool asPage) {
        auto view = std::make_unique<AiSkillsAndMemoryView>(asPage, ports(), [] {});
        // EXPECT is used because ASSERT needs a function that returns void. The view has no
        // contents until its first load is done.
        EXPECT_TRUE(gtk_test::pumpUntil([&] { return view->contents().has_value(); }, 5000));
        return view;
    }

    std::shared_ptr<FakeSkillStore> fake = std::make_shared<FakeSkillStore>();
    AiSkillsAndMemorySource source;
    bool answer = true;
    std::vector<std::string> confirmations;
    std::vector<std::string> notices;
};

TEST_F(SkillsMemoryViewTest, ScreenshotsAsDialogAndPageWithAndWithoutSensitiveSection) {
    auto dialog = loadedView(false);
    // Hidden sensitive memory is an absent value, not an empty list, which lets a view tell
    // "hidden" from "nothing saved".
    EXPECT_FALSE(dialog->contents()->sensitive.has_value());
    EXPECT_EQ(dialog->contents()->skills.size(), 2u);
    screenshot(*dialog, 568, "skills_memory_dialog");
    auto page = loadedView(true);
    screenshot(*page, 380, "skills_memory_page");

    shown = true;
    // These ports set no watchSensitive, so the changed flag is noticed only on reload, and each
    // view has to be reloaded by itself.
    page->reload();
    ASSERT_TRUE(gtk_test::pumpUntil([&] { return page->contents()->sensitive.has_value(); }, 5000));
    EXPECT_EQ(*page->contents()->sensitive,
              std::vector<std::string>{"Therapy notes are in Private"});
    screenshot(*page, 380, "skills_memory_page_sensitive");
    dialog->reload();
    gtk_test::pumpUntil([&] { return dialog->contents()->sensitive.has_value(); }, 5000);
    screenshot(*dialog, 568, "skills_memory_dialog_sensitive");
    EXPECT_EQ(memorySectionNote(AiMemoryTarget::user, {}), std::nullopt);
    // The two entries have 3 + 2 = 5 characters, so 3 more are counted beyond their own text. An
    // empty list gives no note at all.
    EXPECT_EQ(memorySectionNote(AiMemoryTarget::user, {"abc", "de"}), "8 of 1200 characters");
}

TEST_F(SkillsMemoryViewTest, TheSensitiveSectionFollowsShowingAndHidingSensitiveNotes) {
    std::function<void()> changed;
    auto p = ports();
    // Keeps the view's callback so the test can fire it by hand. The view must accept a null
    // subscription handle.
    p.watchSensitive = [&changed](std::function<void()> onChange) -> std::shared_ptr<void> {
        changed = std::move(onChange);
        return nullptr;
    };
    AiSkillsAndMemoryView view(false, p, [] {});
    ASSERT_TRUE(gtk_test::pumpUntil([&] { return view.contents().has_value(); }, 5000));
    EXPECT_FALSE(view.contents()->sensitive.has_value());
    // Calling an empty std::function would throw, so the test stops here if the view never
    // registered.
    ASSERT_TRUE(changed);
    shown = true;
    changed();
    // The condition dereferences contents() while the reload runs, so the old contents have to
    // stay in place until the new ones arrive.
    ASSERT_TRUE(gtk_test::pumpUntil([&] { return view.contents()->sensitive.has_value(); }, 5000));
    shown = false;
    changed();
    EXPECT_TRUE(gtk_test::pumpUntil([&] { return !view.contents()->sensitive.has_value(); }, 5000));
}

TEST_F(SkillsMemoryViewTest, DeletingAMemoryEntryAsksFirst) {
    auto view = loadedView(false);
    answer = false;
    view->pressDeleteMemory(AiMemoryTarget::user, "Prefers short answers");
    // With a refusal no notice ever comes, so the recorded question is the only event to wait for.
    EXPECT_TRUE(gtk_test::pumpUntil([&] { return !confirmations.empty(); }, 5000));
    EXPECT_EQ(confirmations, std::vector<std::string>{"Delete this memory?"});
    EXPECT_TRUE(notices.empty());
    EXPECT_EQ(view->contents()->user.size(), 1u);
    answer = true;
    view->pressDeleteMemory(AiMemoryTarget::user, "Prefers short answers");
    // The notice is the event to wait for on success, and by then the view's own contents must
    // have lost the entry too.
    ASSERT_TRUE(gtk_test::pumpUntil([&] { return !notices.empty(); }, 5000));
    EXPECT_EQ(notices, std::vector<std::string>{"Memory deleted"});
    EXPECT_TRUE(view->contents()->user.empty());
}

TEST_F(SkillsMemoryViewTest, DeleteAndResetSkillsAgainstAFakeLibrary) {
    auto view = loadedView(false);
    const auto& skills = view->contents()->skills;
    // Both skills are copied out of the view's list, because skillRemoved below acts on that view
    // while the detail views still use them.
    const auto weekly =
        *std::find_if(skills.begin(), skills.end(), [](auto& s) { return s.name == "weekly"; });
    const auto tidy =
        *std::find_if(skills.begin(), skills.end(), [](auto& s) { return s.name == "tidy-notes"; });
    EXPECT_EQ(skillOrigin(tidy), AiSkillOrigin::changedBuiltIn);

    std::vector<bool> closed;
    fake->failSaves = true;
    AiSkillDetailView failing(weekly, skillOrigin(weekly), SensitiveSide::normal, false, ports(),
                              [&](bool removed) { closed.push_back(removed); });
    failing.pressRemove();
    ASSERT_TRUE(gtk_test::pumpUntil([&] { return !notices.empty(); }, 5000));
    // The text thrown by the store is not what the user sees; the detail view reports its own
    // message and stays open, so closed remains empty.
    EXPECT_EQ(notices.back(), "error: Could not delete the skill. It is still saved.");
    EXPECT_TRUE(closed.empty());
    EXPECT_EQ(confirmations.back(), "Delete weekly?");

    fake->failSaves = false;
    AiSkillDetailView reset(tidy, skillOrigin(tidy), SensitiveSide::normal, false, ports(),
                            [&](bool removed) {
                                closed.push_back(removed);
                                // Passes the removal on to the list view, which does not own this
                                // detail view.
                                view->skillRemoved("tidy-notes", true);
                            });
    screenshot(reset, 568, "skill_detail_changed_built_in");
    reset.pressRemove();
    // The vector already holds the error from the failed delete, so success is the second notice.
    ASSERT_TRUE(gtk_test::pumpUntil([&] { return notices.size() == 2; }, 5000));
    EXPECT_EQ(confirmations.back(), "Reset tidy-notes?");
    EXPECT_EQ(closed, std::vector<bool>{true});
    EXPECT_EQ(notices.back(), "What the AI added to tidy-notes was removed");
    // Resetting a built-in skill means removing its stored entry, and the bundled text is not
    // touched. The weekly entry is still there because its delete failed.
    EXPECT_FALSE(fake->entries.contains("tidy-notes"));
    EXPECT_TRUE(fake->entries.contains("weekly"));
}

}  // namespace
}  // namespace kestrova::ai::testing
