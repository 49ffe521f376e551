// Quick open's sensitive-notes eye, clicked for real in the composed app: a click hides the
// sensitive note from the open list, the next one asks for the PIN and brings it back.
#include <gtest/gtest.h>

#include <gtkmm/button.h>
#include <gtkmm/window.h>

#include <algorithm>
#include <memory>

#include "app/router/app_router.h"
#include "app/ui/finder_wiring.h"
#include "app/ui/main_app.h"
#include "app_start_support.h"
#include "app_ui_support.h"
#include "core/async/run_until_complete.h"
#include "features/search/sheets/widgets/finder_sheets.h"
#include "features/search/sheets/widgets/palette_host.h"
#include "features/sensitive/providers/sensitive_pin_providers.h"
#include "features/sensitive/widgets/pin_sheets.h"
#include "notes/providers/repository_providers.h"
#include "notes/sensitive/sensitive_providers.h"
#include "support/widget_lookup.h"
#include "support/xtest_input.h"

namespace kestrova::app {
namespace {

using testing::drainDetachedTasks;
using testing::pump;

bool lists(search::QuickOpenSheet& sheet, const std::string& title) {
    const auto titles = sheet.scaffold().shownTitles();
    return std::find(titles.begin(), titles.end(), title) != titles.end();
}

TEST(QuickOpenEyeUi, TheEyeHidesAndShowsSensitiveNotesInTheList) {
    if (const char* skip = testing::startAtHome(testing::NeedsXTest::yes)) {
        GTEST_SKIP() << skip;
    }
    MainApp app(design::ThemeStartupSnapshot{}, nullptr, nullptr);
    ProviderContainer& container = app.container();
    auto thoughts = container.read(notes::thoughtsRepositoryProvider);
    const std::int64_t diary = runUntilComplete(thoughts->create("Garden diary\nPrivate lines"));
    runUntilComplete(thoughts->create("Garden plan\nBeds and paths"));
    // The PIN lives in the session's keyring: none left from an earlier run.
    auto pins = container.read(sensitive::sensitivePinStoreProvider);
    runUntilComplete(pins->clear());
    ASSERT_TRUE(std::holds_alternative<sensitive::SensitiveUnlocked>(
        runUntilComplete(container.notifier(sensitive::sensitiveVaultProvider)->unlock())));
    runUntilComplete(thoughts->setThoughtSensitive(diary, true));
    runUntilComplete(pins->setPin("246810"));
    container.invalidate(sensitive::sensitivePinSetProvider);

    Gtk::Window window;
    window.set_default_size(1280, 720);
    window.move(0, 0);
    window.add(*Glib::wrap(app.rootWidget()));
    window.show_all();
    window.present();
    ASSERT_TRUE(gtk_test::pumpUntil(
        [&] { return app.rootWidget() != nullptr && gtk_widget_get_mapped(app.rootWidget()); },
        10000));
    gtk_test::settleInput();
    gtk_test::keyChord({XK_Control_L, XK_o});
    search::PaletteHost& host = app.finder().host();
    ASSERT_TRUE(gtk_test::pumpUntil([&] { return host.sheetOpen(); }, 5000));
    auto* quick = dynamic_cast<search::QuickOpenSheet*>(host.sheet());
    ASSERT_NE(quick, nullptr);
    ASSERT_TRUE(gtk_test::pumpUntil(
        [&] { return lists(*quick, "Garden diary") && lists(*quick, "Garden plan"); }, 5000));

    auto* eye = gtk_test::findNamed<Gtk::Button>(*quick, "sensitive-eye");
    ASSERT_NE(eye, nullptr);
    ASSERT_TRUE(gtk_test::pumpUntil([&] { return eye->get_mapped(); }, 5000))
        << "the eye shows once a PIN is set";
    EXPECT_EQ(eye->get_tooltip_text(), "Hide sensitive notes");
    gtk_test::clickCentre(GTK_WIDGET(eye->gobj()));
    ASSERT_TRUE(gtk_test::pumpUntil(
        [&] { return !lists(*quick, "Garden diary") && lists(*quick, "Garden plan"); }, 5000));
    EXPECT_TRUE(container.read(sensitive::sensitiveAccessProvider).isHidden());
    EXPECT_EQ(eye->get_tooltip_text(), "Show sensitive notes");

    // Showing them again goes through the PIN; the sheet stays open under the prompt.
    gtk_test::clickCentre(GTK_WIDGET(eye->gobj()));
    sensitive::UnlockSheet* unlock = nullptr;
    // The keys go where the X server's focus is: the prompt's window must have it, not only its
    // field the window's own focus (until then typed digits reach the window below).
    Gtk::Window* promptWindow = nullptr;
    ASSERT_TRUE(gtk_test::pumpUntil(
        [&] {
            for (const char* name : {"sensitive-modal-dialog", "sensitive-modal-sheet"}) {
                if (auto* prompt = gtk_test::visibleToplevelNamed(name)) {
                    promptWindow = prompt;
                    unlock = gtk_test::findNamed<sensitive::UnlockSheet>(*prompt,
                                                                         "sensitive-unlock-sheet");
                }
            }
            return unlock != nullptr && unlock->field().input().has_focus() &&
                   promptWindow->is_active();
        },
        5000));
    for (const char digit : std::string("246810")) {
        gtk_test::keyChord({static_cast<unsigned int>(XK_0 + (digit - '0'))});
    }
    // The PIN's check is a memory-hard hash on a worker: seconds on a loaded machine.
    ASSERT_TRUE(gtk_test::pumpUntil(
        [&] { return !container.read(sensitive::sensitiveAccessProvider).isHidden(); }, 15000));
    ASSERT_EQ(host.sheet(), quick);
    EXPECT_TRUE(gtk_test::pumpUntil(
        [&] { return lists(*quick, "Garden diary") && lists(*quick, "Garden plan"); }, 5000));

    host.closeSheet();
    pump();
    runUntilComplete(pins->clear());
    window.remove();
    drainDetachedTasks();
}

}  // namespace
}  // namespace kestrova::app
