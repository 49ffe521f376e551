// The reminder sheet over a page, driven with the real pointer and keyboard: a new reminder from
// a preset, an edited one with Remove and the passed-time line, the date picker, Escape, and the
// permission dialog; screenshots in both themes at a narrow and a wide window.
#include <gtest/gtest.h>
#include <gtkmm/label.h>
#include <gtkmm/overlay.h>
#include <gtkmm/window.h>

#include <memory>

#include "core/async/main_loop.h"
#include "core/async/run_until_complete.h"
#include "design/widgets/theme_runtime.h"
#include "features/notifications/widgets/notification_permission_dialog.h"
#include "features/notifications/widgets/reminder_editor_sheet.h"
#include "features/notifications/widgets/reminder_sheet_window.h"
#include "support/gtk_pump.h"
#include "support/widget_lookup.h"
#include "support/xtest_input.h"
#include "ui/gallery/gallery_support.h"

namespace kestrova::notifications {
namespace {

// Waits for the window to have a size, then pumps 120 ms more so that the queued drawing is done
// before the picture is taken. It returns void because ASSERT_TRUE needs that, and a failure
// leaves just this helper, not the calling test.
void screenshot(Gtk::Window& window, const std::string& name) {
    window.queue_draw();
    gtk_test::pumpUntil([&] { return window.get_allocated_width() > 0; }, 2000);
    gtk_test::pump(120);
    auto shot = design::gallery::drawWindow(window);
    ASSERT_TRUE(shot);
    design::gallery::saveArtifact(shot, name);
}

// A window whose page sits under an overlay, as the app's frame does.
class SheetRig {
  public:
    // The page is the overlay's main child, so a sheet added later with add_overlay lies above it.
    // A fixed position and size keep the pictures comparable between runs.
    SheetRig(int width, int height) {
        window_.set_default_size(width, height);
        window_.move(0, 0);
        auto* page = Gtk::make_managed<Gtk::Label>("A note about the garden");
        page->set_valign(Gtk::ALIGN_START);
        page->set_margin_top(40);
        overlay_.add(*page);
        window_.add(overlay_);
        window_.show_all();
        window_.present();
    }
    // A sheet still on show is owned by sheet_ and also has the overlay as its parent. Taking it
    // out first ends that link before the members are destroyed.
    ~SheetRig() {
        if (sheet_) {
            static_cast<Gtk::Container&>(overlay_).remove(*sheet_);
        }
    }
    // Two callbacks, one to show a sheet and one to dismiss it. Both hold this, so the rig has to
    // outlive the sheet's task.
    SheetPresenter presenter() {
        return {[this](std::unique_ptr<Gtk::Widget> sheet) {
                    sheet_ = std::move(sheet);
                    overlay_.add_overlay(*sheet_);
                    sheet_->show();
                },
                [this](Gtk::Widget* sheet) {
                    // Ignores a pointer that isn't the current sheet, so a late or repeated
                    // dismissal does nothing. The widget moves to dismissed_ instead of being
                    // destroyed, which keeps it alive while its own handler may still be running
                    // and keeps a test's reference to it valid.
                    if (sheet_ && sheet_.get() == sheet) {
                        static_cast<Gtk::Container&>(overlay_).remove(*sheet_);
                        dismissed_ = std::move(sheet_);
                    }
                }};
    }
    // Null before a sheet is presented, after it is dismissed, and for a widget of another type.
    ReminderEditorSheet* sheet() { return dynamic_cast<ReminderEditorSheet*>(sheet_.get()); }
    bool dismissed() const { return dismissed_ != nullptr; }
    Gtk::Window& window() { return window_; }

  private:
    Gtk::Window window_;
    Gtk::Overlay overlay_;
    std::unique_ptr<Gtk::Widget> sheet_;
    std::unique_ptr<Gtk::Widget> dismissed_;
};

using SheetAnswer = std::optional<std::optional<ReminderEditResult>>;

// Coroutines take their inputs by value: a capturing lambda would leave its frame dangling.
Task<void> askSheet(SheetPresenter presenter, std::optional<std::string> note,
                    std::optional<DateTime> at, SheetAnswer* out) {
    // The answer has two layers. The outer optional stays empty while the sheet is open; once it
    // is filled, an empty inner one means cancelled and a full one holds the result. out is
    // written when the sheet ends, so the caller's variable must still exist then.
    auto asking = showReminderEditorSheet(std::move(presenter), std::move(note), at);
    *out = co_await std::move(asking);
}

// Layered in the same way: an empty outer optional means that the dialog hasn't been answered yet.
Task<void> askPermission(Gtk::Window* parent, std::optional<std::optional<bool>>* out) {
    auto asking = askNotificationPermission(parent);
    *out = co_await std::move(asking);
}

class ReminderSheetUi : public ::testing::Test {
  protected:
    // A skip returns from SetUp and keeps the test body from running. The display is opened first
    // because the XTEST check asks that display. The theme is set here as well as in TearDown, so
    // each test starts light even after one that went dark.
    void SetUp() override {
        if (!design::gallery::initGtk()) {
            GTEST_SKIP() << "no display";
        }
        if (!gtk_test::hasXTest()) {
            GTEST_SKIP() << "the display has no XTEST";
        }
        bindMainContext();
        design::ThemeRuntime::instance().apply(design::AppThemeMode::softWhite, false);
    }
    void TearDown() override {
        design::ThemeRuntime::instance().apply(design::AppThemeMode::softWhite, false);
    }
    // The real pointer needs a real target: before layout a GTK widget reports a width of 1, and a
    // click aimed then would land in the wrong place. So it waits until the widget is mapped and
    // wider than that.
    static void click(Gtk::Widget& w) {
        ASSERT_TRUE(gtk_test::pumpUntil(
            [&] { return w.get_mapped() && w.get_allocated_width() > 1; }, 5000));
        gtk_test::clickCentre(GTK_WIDGET(w.gobj()));
    }
    // Finds a preset by its visible text; a renamed preset gives null, which the caller has to
    // check.
    static Gtk::ToggleButton* chip(ReminderEditorSheet& sheet, const std::string& label) {
        for (auto* c : sheet.chips()) {
            if (c->get_label() == label) {
                return c;
            }
        }
        return nullptr;
    }
};

TEST_F(ReminderSheetUi, NewReminderFromAPresetIsSavedWithItsTrimmedNote) {
    SheetRig rig(1600, 900);
    SheetAnswer answer;
    // The task runs on the main loop beside the test, so the sheet appears, and later the answer,
    // while the test pumps.
    spawn(askSheet(rig.presenter(), std::nullopt, std::nullopt, &answer));
    ASSERT_TRUE(
        gtk_test::pumpUntil([&] { return rig.sheet() && rig.sheet()->get_mapped(); }, 5000));
    // This reference stays usable after Save, as the rig keeps the dismissed sheet.
    ReminderEditorSheet& sheet = *rig.sheet();
    EXPECT_EQ(sheet.titleLabel().get_text(), "New reminder");
    EXPECT_EQ(sheet.removeButton(), nullptr);
    // A new reminder has no time yet, so there is nothing to save until a preset or the picker
    // supplies one.
    EXPECT_FALSE(sheet.saveButton().get_sensitive());
    screenshot(rig.window(), "reminder-sheet-new-light-wide");

    Gtk::ToggleButton* tomorrow = chip(sheet, "Tomorrow 9am");
    ASSERT_NE(tomorrow, nullptr);
    click(*tomorrow);
    ASSERT_TRUE(gtk_test::pumpUntil([&] { return sheet.saveButton().get_sensitive(); }, 3000));
    EXPECT_TRUE(tomorrow->get_active());
    // Three blanks before and two behind; the saved note has neither.
    sheet.noteView().get_buffer()->set_text("   water the plants  ");
    screenshot(rig.window(), "reminder-sheet-new-chosen-light-wide");
    click(sheet.saveButton());
    ASSERT_TRUE(gtk_test::pumpUntil([&] { return answer.has_value(); }, 3000));
    // The wait above proved the outer layer, this proves the inner one: the sheet was saved, not
    // cancelled.
    ASSERT_TRUE(*answer);
    EXPECT_FALSE((*answer)->remove);
    EXPECT_EQ((*answer)->note, "water the plants");
    // Only the hour and minute are compared, so the test doesn't depend on the day it runs.
    const DateTime at = *(*answer)->reminderAt;
    EXPECT_EQ(at.hour(), 9);
    EXPECT_EQ(at.minute(), 0);
    EXPECT_TRUE(rig.dismissed());
}

TEST_F(ReminderSheetUi, EditingAPassedReminderShowsTheLineAndOffersRemove) {
    design::ThemeRuntime::instance().apply(design::AppThemeMode::softDark, false);
    SheetRig rig(500, 800);
    SheetAnswer answer;
    // Three hours back is well in the past, so the passed-time line must show from the moment the
    // sheet opens.
    const DateTime past = DateTime::now() - std::chrono::hours(3);
    spawn(askSheet(rig.presenter(), std::string("call Ann"), past, &answer));
    ASSERT_TRUE(
        gtk_test::pumpUntil([&] { return rig.sheet() && rig.sheet()->get_mapped(); }, 5000));
    ReminderEditorSheet& sheet = *rig.sheet();
    EXPECT_EQ(sheet.titleLabel().get_text(), "Edit reminder");
    ASSERT_NE(sheet.removeButton(), nullptr);
    EXPECT_TRUE(sheet.pastLabel().get_visible());
    EXPECT_TRUE(sheet.saveButton().get_sensitive());  // a passed time can still be saved
    EXPECT_EQ(sheet.pickButton().get_visible(), true);
    screenshot(rig.window(), "reminder-sheet-edit-dark-narrow");
    click(*sheet.removeButton());
    ASSERT_TRUE(gtk_test::pumpUntil([&] { return answer.has_value(); }, 3000));
    // Removing returns the flag alone: the note and the time the sheet was opened with are not
    // handed back.
    EXPECT_EQ(*answer, (ReminderEditResult{true, std::nullopt, std::nullopt}));
}

// In a window of its own the sheet keeps to the main window's bottom edge when the date picker
// makes it taller, so Save stays on the window at a narrow size.
TEST_F(ReminderSheetUi, TheSheetWindowStaysOnTheMainWindowsBottomEdgeAsItGrows) {
    SheetRig rig(500, 900);
    // The sheet's window is placed against this one, so the main window should have its full
    // height first.
    gtk_test::pumpUntil([&] { return rig.window().get_height() >= 900; }, 3000);
    SheetAnswer answer;
    // This presenter puts the sheet in a window of its own, so rig.sheet() stays null and the
    // window is looked up by its name instead.
    spawn(askSheet(windowSheetPresenter(rig.window()), std::nullopt, std::nullopt, &answer));
    Gtk::Window* shown = nullptr;
    ASSERT_TRUE(gtk_test::pumpUntil(
        [&] {
            return (shown = gtk_test::visibleToplevelNamed<Gtk::Window>("reminder-sheet-window"));
        },
        5000));
    auto* sheet = dynamic_cast<ReminderEditorSheet*>(shown->get_child());
    ASSERT_NE(sheet, nullptr);
    // Distance from the sheet's lower edge to the main window's. With the main window at 0 and 900
    // high, a sheet 400 high at y 500 gives 0; grown to 600 it has to move up to y 300 to give 0
    // again. A negative value means that it hangs below the edge.
    const auto bottomGap = [&] {
        int mainX = 0, mainY = 0, x = 0, y = 0;
        rig.window().get_position(mainX, mainY);
        shown->get_position(x, y);
        return (mainY + rig.window().get_height()) - (y + shown->get_height());
    };
    const int closedHeight = shown->get_height();
    // Emits the signal directly, without the pointer, so the test doesn't depend on where the
    // button lies.
    sheet->pickButton().clicked();
    // Both conditions sit in one predicate because growing and moving can arrive as separate
    // steps; a gap seen between them is not yet a failure.
    EXPECT_TRUE(gtk_test::pumpUntil(
        [&] { return shown->get_height() > closedHeight && bottomGap() == 0; }, 3000))
        << "gap " << bottomGap();
    sheet->cancelButton().clicked();
    ASSERT_TRUE(gtk_test::pumpUntil([&] { return answer.has_value(); }, 3000));
    // The outer layer is set and the inner one is empty, which is how a cancelled sheet answers.
    EXPECT_FALSE(*answer);
}

TEST_F(ReminderSheetUi, PickerSetsADateAndTimeAndEscapeCancels) {
    SheetRig rig(1600, 900);
    SheetAnswer answer;
    spawn(askSheet(rig.presenter(), std::nullopt, std::nullopt, &answer));
    ASSERT_TRUE(
        gtk_test::pumpUntil([&] { return rig.sheet() && rig.sheet()->get_mapped(); }, 5000));
    ReminderEditorSheet& sheet = *rig.sheet();
    sheet.activateDone();  // without a time the done action does nothing
    EXPECT_FALSE(answer.has_value());
    click(sheet.pickButton());
    ASSERT_TRUE(gtk_test::pumpUntil([&] { return sheet.calendar().get_mapped(); }, 3000));
    const DateTime now = DateTime::now();
    // GtkCalendar counts months from 0, so March is passed as 2. The month is chosen before the
    // day, and day 2 exists in every month. Next year keeps the result in the future whatever
    // today's date is, so the passed-time line must stay hidden.
    sheet.calendar().select_month(static_cast<guint>(now.month() - 1),
                                  static_cast<guint>(now.year() + 1));
    sheet.calendar().select_day(2);
    sheet.hourSpin().set_value(7);
    sheet.minuteSpin().set_value(45);
    screenshot(rig.window(), "reminder-sheet-picker-light-wide");
    click(sheet.pickerDone());
    // The sheet takes over the date and both spin values when the picker is closed with its own
    // button; the sheet itself stays open.
    ASSERT_TRUE(gtk_test::pumpUntil([&] { return sheet.reminderAt().has_value(); }, 3000));
    EXPECT_EQ(sheet.reminderAt()->hour(), 7);
    EXPECT_EQ(sheet.reminderAt()->minute(), 45);
    EXPECT_EQ(sheet.reminderAt()->year(), now.year() + 1);
    EXPECT_FALSE(sheet.pastLabel().get_visible());

    // The key goes to whatever has the focus, so it is moved to the sheet before Escape is sent.
    sheet.grab_focus();
    gtk_test::keyChord({GDK_KEY_Escape});
    ASSERT_TRUE(gtk_test::pumpUntil([&] { return answer.has_value(); }, 3000));
    // Escape discards even a time that was already picked.
    EXPECT_FALSE(*answer);
}

TEST_F(ReminderSheetUi, PermissionDialogAnswersEnableAndNotNow) {
    // Each theme is paired with one answer: light presses OK and expects true, dark presses Cancel
    // and expects false. The rig and the answer are made anew in each round, so the second can't
    // see the first one's result.
    for (const auto& [mode, tag] : {std::pair{design::AppThemeMode::softWhite, "light"},
                                    std::pair{design::AppThemeMode::softDark, "dark"}}) {
        design::ThemeRuntime::instance().apply(mode, false);
        SheetRig rig(1600, 900);
        std::optional<std::optional<bool>> answer;
        spawn(askPermission(&rig.window(), &answer));
        Gtk::Dialog* dialog = nullptr;
        ASSERT_TRUE(gtk_test::pumpUntil(
            [&] {
                // The dialog is a toplevel of its own, so it is searched for by name among all
                // windows; requiring it to be mapped means that it is really on screen.
                for (Gtk::Window* w : Gtk::Window::list_toplevels()) {
                    if (w->get_name() == "notification-permission-dialog" && w->get_mapped()) {
                        dialog = dynamic_cast<Gtk::Dialog*>(w);
                    }
                }
                return dialog != nullptr;
            },
            5000));
        EXPECT_EQ(dialog->get_title(), "Enable notifications?");
        gtk_test::pump(150);
        auto shot = design::gallery::drawWindow(*dialog);
        ASSERT_TRUE(shot);
        design::gallery::saveArtifact(shot, std::string("permission-dialog-") + tag);
        // tag is a plain C string, so it is wrapped in std::string to compare the text and not the
        // address.
        Gtk::Widget* button = dialog->get_widget_for_response(
            std::string(tag) == "light" ? Gtk::RESPONSE_OK : Gtk::RESPONSE_CANCEL);
        ASSERT_NE(button, nullptr);
        click(*button);
        ASSERT_TRUE(gtk_test::pumpUntil([&] { return answer.has_value(); }, 3000));
        // Not now gives a full optional holding false, which differs from a dialog that ended
        // without an answer.
        EXPECT_EQ(*answer, std::optional<bool>(std::string(tag) == "light"));
    }
}

}  // namespace
}  // namespace kestrova::notifications
