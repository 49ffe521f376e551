// The drawn festive mark of a note row is spoken with the row: its event's name and " note".
#include <gtest/gtest.h>

#include "features/festive/festive_providers.h"
#include "home_ui_support.h"
#include "notes/providers/repository_providers.h"

namespace kestrova::home {
namespace {

using testing::freshFile;
using testing::HomeRig;
using testing::HomeUiTest;
namespace fs = std::filesystem;

// Makes three notes in a fresh database file, switches an event on through the festive provider
// and reads back the accessible names that the list's canvas gives its rows. Titles and the task
// flag are written by SQL that names the thoughts table as changed, so that queries on it can run
// again. The names are read first with no event on and then with Halloween at its peak, which
// separates the words the mark adds from a title that already holds the event's name.
class FestiveRowLabelUi : public HomeUiTest {
  protected:
    FestiveRowLabelUi() : HomeUiTest(false) {}
};

TEST_F(FestiveRowLabelUi, ARowWearingTheEventMarkSaysSo) {
    // A theme without the ink layout, whose plain rows keep their icon for the mark to replace.
    design::ThemeRuntime::instance().apply(design::AppThemeMode::softClassicLight, false);
    ASSERT_FALSE(design::ThemeRuntime::instance().drawn().ink.has_value());
    const fs::path file = freshFile("festive-row-label");
    HomeRig rig(file, 1200, 800, false);
    auto repository = rig.container().read(notes::thoughtsRepositoryProvider);
    const auto titled = [&](const std::string& title, bool task) {
        const std::int64_t id = runUntilComplete(repository->create("body"));
        runUntilComplete(
            rig.database().customUpdate("UPDATE thoughts SET title = ?, is_task = ? WHERE id = ?",
                                        {title, std::int64_t{task ? 1 : 0}, id}, {{"thoughts"}}));
        return id;
    };
    const std::int64_t halloween = titled("Halloween", false);
    const std::int64_t plain = titled("Groceries", false);
    const std::int64_t task = titled("Halloween", true);  // a task keeps its checkbox look
    NoteListView& list = rig.screen().list();
    // A row's accessible child index is taken to be its index in the model's entries, so the
    // entries are scanned for the id. The reference taken on the child is given back once its name
    // is copied. An id that is not listed gives an empty string, which the first wait below reads
    // as "not there yet".
    const auto nameOf = [&](std::int64_t id) -> std::string {
        const auto& entries = list.data()->model.entries;
        for (std::size_t i = 0; i < entries.size(); ++i) {
            if (entries[i].thought != nullptr && entries[i].thought->id == id) {
                AtkObject* canvas = list.canvas().get_accessible()->gobj();
                AtkObject* row = atk_object_ref_accessible_child(canvas, static_cast<int>(i));
                std::string name = atk_object_get_name(row);
                g_object_unref(row);
                return name;
            }
        }
        return {};
    };
    ASSERT_TRUE(gtk_test::pumpUntil([&] { return !nameOf(task).empty(); }, 5000));
    EXPECT_EQ(nameOf(halloween).find("Halloween note"), std::string::npos);  // no event on

    rig.container()
        .notifier(festive::festiveProvider)
        ->set({true, std::string(festive::kHalloween), festive::FestivePhase::peak});
    // The comma belongs to the match: the title alone is already "Halloween", so looking for that
    // word would succeed without the mark.
    ASSERT_TRUE(
        gtk_test::pumpUntil([&] { return nameOf(halloween).ends_with(", Halloween note"); }, 5000))
        << nameOf(halloween);
    EXPECT_EQ(nameOf(plain).find(" note"), std::string::npos);
    EXPECT_EQ(nameOf(task).find("Halloween note"), std::string::npos);
}

}  // namespace
}  // namespace kestrova::home
