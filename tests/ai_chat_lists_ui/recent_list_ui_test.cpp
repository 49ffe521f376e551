// The recent chats list driven like a user: order and marks, search typed on the keyboard, a
// click that opens, the row menu, swipes, the rename dialog, the archive undo and the archived
// chats dialog; plus screenshots in both themes at a narrow and a wide width.
#include <gtest/gtest.h>

#include "features/ai/chat/widgets/ai_chat_conversation_menu.h"
#include "features/ai/chat/widgets/ai_chat_list_dialogs.h"
#include "features/ai/chat/widgets/ai_chat_relay_info_dialog.h"
#include "list_ui_rig.h"

namespace kestrova::ai::testing {
namespace {

using AiChatRecentListUi = ListUiTest;

// Drives the recent chats list with real pointer and key events and checks three places: the rows
// shown, the stored chat and what the callbacks recorded. Tests generally fill the database, open
// the view and wait for a row count before touching anything, because a change reaches the list
// asynchronously. fillLibrary adds six chats, one of them archived, so the list settles at five.
// Their ages set the order that later checks rely on: the pinned chat, then busy at 90 s, recipes
// at 40 minutes, trip at 3 hours and secret at 2 days.
void fillLibrary(ListUiTest& t) {
    t.addChat("trip", "Weekly planning", 3 * 3600);
    t.addChat("pinned", "Reading list", 5 * 86400, false, false, true);
    t.addChat("recipes", "Soup recipes", 40 * 60);
    t.addChat("secret", "Health notes", 2 * 86400, false, true);
    t.addChat("busy", "Budget draft", 90);
    t.addChat("old", "Old archive", 30 * 86400, true);
}

TEST_F(AiChatRecentListUi, PinnedFirstMarksAndScreenshots) {
    fillLibrary(*this);
    // The unread mark and the running reply are set before the view exists, so this also checks
    // that rows pick up a state that was already there.
    unread->markUnread("recipes", 11);
    setWorking("busy", true);
    open(500);
    ASSERT_TRUE(settle(5U));
    // The pinned chat leads although it is 5 days old and the oldest shown; the others go from
    // newest to oldest.
    EXPECT_EQ(shownIds(),
              (std::vector<std::string>{"pinned", "busy", "recipes", "trip", "secret"}));
    AiChatRecentRow* recipes = list().row("recipes");
    EXPECT_TRUE(recipes->title().get_style_context()->has_class("kv-ai-chat-title-unread"));
    EXPECT_EQ(recipes->accessibleValue(), "Reply waiting");
    EXPECT_STREQ(recipes->statusMark().form(), "unread");
    // The chat was stored 40 * 60 = 2400 s ago; the few seconds the test has run do not reach the
    // next minute.
    EXPECT_EQ(recipes->statusMark().text().get_text(), "40m");
    EXPECT_EQ(list().row("busy")->accessibleValue(), "AI is working");
    EXPECT_STREQ(list().row("busy")->statusMark().form(), "working");
    EXPECT_TRUE(list().row("pinned")->pinShown());
    EXPECT_TRUE(list().row("secret")->sensitiveShown());
    EXPECT_FALSE(
        list().row("trip")->title().get_style_context()->has_class("kv-ai-chat-title-unread"));
    screenshot("recent-light-500");
    design::ThemeRuntime::instance().apply(design::AppThemeMode::softDark, false);
    screenshot("recent-dark-500");
    // Pumping after the resize gives the rows time to be laid out at the new width before the
    // picture is taken.
    window->resize(1600, 720);
    gt::pump(200);
    screenshot("recent-dark-1600");
    design::ThemeRuntime::instance().apply(design::AppThemeMode::softWhite, false);
    screenshot("recent-light-1600");

    // The reply finishes and is read: the marks follow.
    setWorking("busy", false);
    unread->markRead("recipes");
    EXPECT_TRUE(gt::pumpUntil(
        [&] {
            // form() is compared as a std::string, since == on two C strings would compare
            // pointers.
            return list().row("busy")->accessibleValue().empty() &&
                   std::string(list().row("recipes")->statusMark().form()) == "idle";
        },
        5000));
    // These repeat the awaited condition so that a timeout reports the value that was found and
    // not just a false result.
    EXPECT_EQ(list().row("busy")->accessibleValue(), "");
    EXPECT_STREQ(list().row("recipes")->statusMark().form(), "idle");
}

TEST_F(AiChatRecentListUi, TypedSearchFiltersAndClickOpens) {
    fillLibrary(*this);
    open(500);
    ASSERT_TRUE(settle(5U));
    gt::clickCentre(GTK_WIDGET(list().search().gobj()));
    // The leading space is typed on purpose: " plan" occurs in "Weekly planning", and no other
    // title contains "plan".
    typeText(" plan");
    ASSERT_TRUE(settle(1U));
    EXPECT_EQ(shownIds(), (std::vector<std::string>{"trip"}));
    clickRow("trip");
    EXPECT_EQ(opened, (std::vector<std::string>{"trip"}));

    gt::clickCentre(GTK_WIDGET(list().search().gobj()));
    // The field still holds the earlier search, but no title matches with these letters added,
    // wherever the cursor stands.
    typeText("zzz");
    ASSERT_TRUE(settle(0U));
    EXPECT_TRUE(list().emptyText().get_visible());
    EXPECT_EQ(list().emptyText().get_text(), "No chats found");
    // Clearing the text brings back all five rows, which the steps below need to find "recipes".
    list().search().set_text("");
    ASSERT_TRUE(settle(5U));

    gt::clickCentre(GTK_WIDGET(list().newChatButton().gobj()));
    EXPECT_EQ(newChats, 1);

    // From the keyboard: the focused row opens with Enter.
    opened.clear();
    list().row("recipes")->grab_focus();
    // Focus alone is not enough: without a window manager keys go to the window under the pointer,
    // so the pointer is put over the row before Enter is sent.
    gt::pointerTo(GTK_WIDGET(list().row("recipes")->gobj()), 20, 5);
    gt::keyChord({GDK_KEY_Return});
    ASSERT_TRUE(gt::pumpUntil([&] { return !opened.empty(); }, 3000));
    EXPECT_EQ(opened, (std::vector<std::string>{"recipes"}));
}

TEST_F(AiChatRecentListUi, RightClickMenuPinsAndUnpins) {
    fillLibrary(*this);
    open(500);
    ASSERT_TRUE(settle(5U));
    clickRow("trip", 3);
    Gtk::Menu* menu = openedMenu("trip");
    ASSERT_NE(menu, nullptr);
    // The menu offers one of pin and unpin, depending on the chat's state, and this chat is not
    // pinned yet.
    EXPECT_EQ(menuItem(menu, "Unpin chat"), nullptr);
    // An ASSERT, because the next line dereferences the same lookup.
    ASSERT_NE(menuItem(menu, "Delete chat"), nullptr);
    EXPECT_TRUE(menuItem(menu, "Delete chat")->get_style_context()->has_class("kv-ai-chat-danger"));
    gt::clickCentre(GTK_WIDGET(menuItem(menu, "Pin chat")->gobj()));
    // A fresh pin goes above the chat that was already pinned, so first place shows that the list
    // has reloaded after the write.
    ASSERT_TRUE(
        gt::pumpUntil([&] { return !shownIds().empty() && shownIds()[0] == "trip"; }, 5000));
    // Comparing whole vectors also proves that pinning raised one toast and asked for one sync,
    // not several.
    EXPECT_EQ(toasts, (std::vector<std::string>{"Chat pinned"}));
    EXPECT_EQ(syncs, (std::vector<std::string>{"conversation-pinned"}));

    // The menu key opens the same menu for the focused row, now offering to unpin.
    list().row("trip")->grab_focus();
    gt::keyChord({GDK_KEY_Menu});
    menu = openedMenu("trip");
    ASSERT_NE(menu, nullptr);
    ASSERT_NE(menuItem(menu, "Unpin chat"), nullptr);
    EXPECT_EQ(menuItem(menu, "Pin chat"), nullptr);
    gt::keyChord({GDK_KEY_Escape});
    EXPECT_TRUE(row("trip")->pinnedAt.has_value());  // a dismissed menu does nothing
}

TEST_F(AiChatRecentListUi, ArchiveFromTheMenuThenUndoWithinThreeSeconds) {
    fillLibrary(*this);
    open(500);
    ASSERT_TRUE(settle(5U));
    clickRow("recipes", 3);
    Gtk::Menu* menu = openedMenu("recipes");
    ASSERT_NE(menu, nullptr);
    gt::clickCentre(GTK_WIDGET(menuItem(menu, "Archive chat")->gobj()));
    // The row leaves the list at once, while the undo is still on offer; the stored chat is
    // already archived too.
    ASSERT_TRUE(settle(4U));
    EXPECT_TRUE(row("recipes")->archived);
    ASSERT_TRUE(gt::pumpUntil([&] { return list().toast().presented(); }, 3000));
    EXPECT_EQ(list().toast().message().get_text(), "Chat archived");
    screenshot("archive-undo-toast");
    // The undo lasts 3 s on the manual timers, so the real time spent on the screenshot does not
    // count against it. At 2900 ms it must still be there.
    timers->advance(std::chrono::milliseconds(2900));
    ASSERT_TRUE(list().toast().presented());
    // Being presented is not yet being clickable: the button has to be mapped before the pointer
    // can aim at it.
    ASSERT_TRUE(gt::pumpUntil([&] { return list().toast().action().get_mapped(); }, 3000));
    gt::clickCentre(GTK_WIDGET(list().toast().action().gobj()));
    // Undo puts the chat back, so the count returns from four to five and the stored flag is
    // cleared.
    ASSERT_TRUE(settle(5U));
    EXPECT_FALSE(row("recipes")->archived);
    EXPECT_EQ(toasts.back(), "Archive undone");

    // Left alone, the undo goes after 3 s.
    clickRow("recipes", 3);
    menu = openedMenu("recipes");
    ASSERT_NE(menu, nullptr);
    gt::clickCentre(GTK_WIDGET(menuItem(menu, "Archive chat")->gobj()));
    ASSERT_TRUE(gt::pumpUntil([&] { return list().toast().presented(); }, 3000));
    // Exactly 3000 ms is enough to remove the toast, and advance fires the timer itself, so no
    // pumping is needed before the check. The chat stays archived.
    timers->advance(std::chrono::milliseconds(3000));
    EXPECT_FALSE(list().toast().presented());
    EXPECT_TRUE(row("recipes")->archived);
}

TEST_F(AiChatRecentListUi, SwipeArchivesOnlyOutsideTheDockedPanel) {
    fillLibrary(*this);
    // Drags a row to the left from 20 inside its right edge, in 8 steps of 30, so 240 in all.
    // Moving in steps gives the row a series of motion events, as a hand would, and not a single
    // jump.
    const auto swipe = [&](const std::string& id) {
        AiChatRecentRow* r = list().row(id);
        GtkWidget* w = GTK_WIDGET(r->gobj());
        const int width = r->get_allocated_width();
        gt::pointerTo(w, width - 20, r->get_allocated_height() / 2);
        gt::button(true);
        for (int step = 1; step <= 8; ++step) {
            gt::pointerTo(w, width - 20 - step * 30, r->get_allocated_height() / 2);
        }
        gt::button(false);
        gt::pump(100);
    };
    open(500, 640, true);
    ASSERT_TRUE(settle(5U));
    swipe("trip");
    gt::pump(200);
    EXPECT_FALSE(row("trip")->archived);
    // In the docked panel the drag may count as a click or as nothing; both are accepted as long
    // as the chat is not archived.
    EXPECT_TRUE(opened.empty() || opened.back() == "trip");

    docked = false;
    // The view reads the docked flag through a callback, so refresh is needed for the existing
    // rows to change their behaviour.
    list().refresh();
    gt::pump(100);
    // The first swipe may have opened the chat, so the record is emptied before the check that the
    // second one did not.
    opened.clear();
    swipe("trip");
    ASSERT_TRUE(settle(4U));
    EXPECT_TRUE(row("trip")->archived);
    EXPECT_TRUE(opened.empty());  // the swipe's release does not open the chat
}

TEST_F(AiChatRecentListUi, LongPressOpensTheMenuOnlyWhenDocked) {
    fillLibrary(*this);
    open(500, 640, false);
    ASSERT_TRUE(settle(5U));
    // Holds the button for 1.2 s while the loop runs, so a long-press timer can fire before the
    // release. It takes a chat id and hides the fixture's press, which takes a widget.
    const auto press = [&](const std::string& id) {
        AiChatRecentRow* r = list().row(id);
        gt::pointerTo(GTK_WIDGET(r->gobj()), 60, r->get_allocated_height() / 2);
        gt::button(true);
        gt::pump(1200);
        gt::button(false);
        gt::pump(100);
    };
    press("trip");
    // The menu may not have been created at all or may exist unmapped; either way nothing is
    // shown.
    EXPECT_TRUE(list().row("trip")->menu() == nullptr || !list().row("trip")->menu()->get_mapped());
    docked = true;
    list().refresh();
    gt::pump(50);
    opened.clear();
    press("trip");
    Gtk::Menu* menu = openedMenu("trip");
    ASSERT_NE(menu, nullptr);
    EXPECT_NE(menuItem(menu, "Rename chat"), nullptr);
    // The release that ends a long press must not count as a click as well.
    EXPECT_TRUE(opened.empty());
    gt::keyChord({GDK_KEY_Escape});
}

// A quick click the app reads late (its loop busy past the long-press time, another event queued
// before the release) is still a click: the chat opens and no menu shows.
TEST_F(AiChatRecentListUi, AQuickClickReadLateOpensTheDockedRow) {
    fillLibrary(*this);
    open(500, 640, true);
    ASSERT_TRUE(settle(5U));
    AiChatRecentRow* r = list().row("trip");
    const int y = r->get_allocated_height() / 2;
    gt::pointerTo(GTK_WIDGET(r->gobj()), 60, y);
    bool pressed = false;
    // Connected ahead of the default handlers, this notes that the app has read the press;
    // returning false lets the event go on to the row as usual. It is disconnected before the
    // pause, as its work is done.
    sigc::connection seen = r->landing().signal_button_press_event().connect(
        [&](GdkEventButton*) {
            pressed = true;
            return false;
        },
        false);
    // The flush sends the press to the server now; otherwise it could wait in the client's buffer.
    XTestFakeButtonEvent(gt::xDisplay(), 1, True, CurrentTime);
    XFlush(gt::xDisplay());
    ASSERT_TRUE(gt::pumpUntil([&] { return pressed; }, 3000));
    seen.disconnect();
    // A small move (within the drag threshold) and the release, both in the queue while the loop
    // stands still for longer than a long press takes.
    int x = 0;
    int yy = 0;
    // XTest motion takes positions on the screen, so the row's point is first converted to the
    // window and then shifted by the window's origin. The x of 61 is one pixel from the press at
    // 60.
    gtk_widget_translate_coordinates(GTK_WIDGET(r->gobj()), GTK_WIDGET(window->gobj()), 61, y, &x,
                                     &yy);
    int ox = 0;
    int oy = 0;
    gdk_window_get_origin(window->get_window()->gobj(), &ox, &oy);
    XTestFakeMotionEvent(gt::xDisplay(), -1, ox + x, oy + yy, CurrentTime);
    XTestFakeButtonEvent(gt::xDisplay(), 1, False, CurrentTime);
    // XSync waits until the server has handled the move and the release, so both have happened
    // before the loop stands still. A flush alone would not promise that.
    XSync(gt::xDisplay(), False);
    // A plain sleep, unlike gt::pump, runs no events or timers. When the loop resumes, an overdue
    // long-press timer and the waiting release compete, which is the case under test.
    g_usleep(900 * 1000);
    ASSERT_TRUE(gt::pumpUntil([&] { return !opened.empty(); }, 3000));
    EXPECT_EQ(opened.back(), "trip");
    // The extra time gives a menu that was wrongly triggered a chance to appear before the check.
    gt::pump(200);
    EXPECT_TRUE(r->menu() == nullptr || !r->menu()->get_mapped());
}

TEST_F(AiChatRecentListUi, RenameDialogKeepsABlankNameOpen) {
    fillLibrary(*this);
    open(500);
    ASSERT_TRUE(settle(5U));
    clickRow("trip", 3);
    Gtk::Menu* menu = openedMenu("trip");
    ASSERT_NE(menu, nullptr);
    gt::clickCentre(GTK_WIDGET(menuItem(menu, "Rename chat")->gobj()));
    AiChatRenameDialog* dialog = nullptr;
    ASSERT_TRUE(gt::pumpUntil(
        [&] {
            // The dialog is created by the view, so it is found by type among the toplevel
            // windows. Waiting for focus in its field as well makes sure that the keys sent later
            // have a target.
            for (Gtk::Window* w : Gtk::Window::list_toplevels()) {
                if (auto* d = dynamic_cast<AiChatRenameDialog*>(w); d && d->get_mapped()) {
                    dialog = d;
                }
            }
            return dialog != nullptr && dialog->field().is_focus();
        },
        3000));
    EXPECT_EQ(dialog->get_title(), "Rename chat");
    EXPECT_EQ(dialog->field().get_text(), "Weekly planning");
    int start = 0, end = 0;
    EXPECT_TRUE(dialog->field().get_selection_bounds(start, end));
    // "Weekly planning" has 15 characters, so the whole name is selected and the first key
    // replaces it.
    EXPECT_EQ(end - start, 15);
    // Keys go where the pointer is on a display without a window manager.
    gt::pointerTo(GTK_WIDGET(dialog->field().gobj()), 10, 5);
    // The selected name is replaced by a blank one: Enter keeps the dialog with the error.
    gt::keyChord({GDK_KEY_space});
    gt::keyChord({GDK_KEY_Return});
    ASSERT_TRUE(gt::pumpUntil([&] { return dialog->error().get_visible(); }, 2000));
    EXPECT_EQ(dialog->error().get_text(), "Enter a chat name");
    EXPECT_TRUE(dialog->get_mapped());
    // Removes the blank typed before, so that the new name starts without a space.
    gt::keyChord({GDK_KEY_BackSpace});
    typeText("lisbon trip");
    gt::keyChord({GDK_KEY_Return});
    // Waits for the row's title and not for the dialog to close, since the list follows the stored
    // name.
    ASSERT_TRUE(gt::pumpUntil(
        [&] { return list().row("trip")->title().get_text() == "lisbon trip"; }, 5000));
    EXPECT_EQ(row("trip")->title, std::optional<std::string>("lisbon trip"));
    EXPECT_EQ(toasts.back(), "Chat renamed");
}

TEST_F(AiChatRecentListUi, ArchivedDialogSearchRestoreAndDelete) {
    fillLibrary(*this);
    // Both extra chats are archived, so the recent list still settles at five rows while the
    // dialog has three.
    addChat("old2", "Tax questions", 3 * 86400, true);
    addChat("old3", "Secret archive", 4 * 86400, true, true);
    open(500);
    ASSERT_TRUE(settle(5U));
    gt::clickCentre(GTK_WIDGET(list().archivedButton().gobj()));
    AiChatArchivedDialog* dialog = nullptr;
    ASSERT_TRUE(gt::pumpUntil(
        [&] {
            // The pointer is null until the dialog is made, and a mapped dialog may still be
            // loading its chats, so all three conditions are needed.
            dialog = list().archivedDialog();
            return dialog && dialog->get_mapped() && dialog->loaded();
        },
        5000));
    // Newest first: 3, 4 and 30 days old. The sensitive chat is included because sensitive chats
    // are not hidden yet.
    EXPECT_EQ(dialog->shownTitles(),
              (std::vector<std::string>{"Tax questions", "Secret archive", "Old archive"}));
    gt::pump(100);
    auto shot = design::gallery::drawWindow(*dialog);
    ASSERT_TRUE(shot);
    design::gallery::saveArtifact(shot, "archived-dialog-light");

    gt::clickCentre(GTK_WIDGET(dialog->search().gobj()));
    typeText("nothing like it");
    ASSERT_TRUE(gt::pumpUntil([&] { return dialog->emptyText().get_visible(); }, 3000));
    EXPECT_EQ(dialog->emptyText().get_text(), "No archived chats match your search");
    // Emptying the search brings all three chats back, so the counts below start from 3.
    dialog->search().set_text("");
    ASSERT_TRUE(gt::pumpUntil([&] { return dialog->shownTitles().size() == 3; }, 3000));

    // The list in the dialog may redraw and shift, so press is used, which waits until the pointer
    // is really over the button.
    press(dialog->restoreButton("Tax questions"));
    ASSERT_TRUE(gt::pumpUntil([&] { return dialog->shownTitles().size() == 2; }, 5000));
    // The restored chat joins the five recent ones.
    ASSERT_TRUE(settle(6U));
    EXPECT_EQ(toasts.back(), "Chat restored");

    press(dialog->deleteButton("Old archive"));
    Gtk::Button* confirm = nullptr;
    // The confirmation is looked up anew on each pass and kept for the click; it lives in a window
    // of its own, so all shown windows are searched.
    ASSERT_TRUE(gt::pumpUntil([&] { return (confirm = shownButton("Delete")) != nullptr; }, 3000));
    gt::clickCentre(GTK_WIDGET(confirm->gobj()));
    ASSERT_TRUE(gt::pumpUntil([&] { return dialog->shownTitles().size() == 1; }, 5000));
    // The chat can still be read after deletion: it is marked as deleted and not removed from the
    // table.
    EXPECT_TRUE(row("old")->deleted);
    EXPECT_EQ(toasts.back(), "Chat deleted");

    // Hiding sensitive notes closes the dialog, which may show sensitive chats.
    sensitiveHidden = true;
    // Calling an empty std::function throws, so the view must have registered its listener by now.
    // The flag is changed before the call because the view asks for it through its ports.
    ASSERT_TRUE(sensitiveChanged);
    sensitiveChanged();
    // From here the dialog pointer must not be used again; the check goes through the list, which
    // reports null once the dialog is gone.
    ASSERT_TRUE(gt::pumpUntil([&] { return list().archivedDialog() == nullptr; }, 3000));
    // The sensitive recent chat leaves too (six before, with the restored one).
    EXPECT_TRUE(settle(5U));
    EXPECT_EQ(list().row("secret"), nullptr);
}

// There are no recent chats here, so the test waits for the dialog's titles and not for a row
// count.
TEST_F(AiChatRecentListUi, DeleteAllArchivedAndTheEmptyDialog) {
    addChat("a1", "One", 100, true);
    addChat("a2", "Two", 200, true);
    addChat("a3", "Three", 300, true);
    open(1600, 720);
    gt::clickCentre(GTK_WIDGET(list().archivedButton().gobj()));
    AiChatArchivedDialog* dialog = nullptr;
    ASSERT_TRUE(gt::pumpUntil(
        [&] { return (dialog = list().archivedDialog()) && dialog->shownTitles().size() == 3; },
        5000));
    // The theme changes while the dialog is open, so the picture shows that an existing window
    // follows it. TearDown sets the light theme again.
    design::ThemeRuntime::instance().apply(design::AppThemeMode::softDark, false);
    gt::pump(150);
    auto shot = design::gallery::drawWindow(*dialog);
    ASSERT_TRUE(shot);
    design::gallery::saveArtifact(shot, "archived-dialog-dark");
    gt::clickCentre(GTK_WIDGET(dialog->deleteAll().gobj()));
    Gtk::Button* confirm = nullptr;
    ASSERT_TRUE(
        gt::pumpUntil([&] { return (confirm = shownButton("Delete all")) != nullptr; }, 3000));
    gt::clickCentre(GTK_WIDGET(confirm->gobj()));
    ASSERT_TRUE(gt::pumpUntil([&] { return dialog->emptyText().get_visible(); }, 5000));
    EXPECT_EQ(dialog->emptyText().get_text(), "No archived chats");
    // The number in the message is the count of chats removed, which matches the three added
    // above.
    EXPECT_EQ(toasts.back(), "Deleted 3 archived chats");
    // With nothing archived, a search must keep this text and not switch to the one about no
    // matches; the short pump lets the change take effect first.
    dialog->search().set_text("x");
    gt::pump(50);
    EXPECT_EQ(dialog->emptyText().get_text(), "No archived chats");
    gt::clickCentre(GTK_WIDGET(dialog->done().gobj()));
    ASSERT_TRUE(gt::pumpUntil([&] { return list().archivedDialog() == nullptr; }, 3000));
}

}  // namespace
}  // namespace kestrova::ai::testing

namespace kestrova::ai::testing {
namespace {

TEST_F(AiChatRecentListUi, ConversationMenuAndRelayInfo) {
    open(500);
    // The open conversation's menu: its entries in order, delete in the error colour.
    std::vector<AiConversationMenuAction> chosen;
    // Passing true gives the menu of a pinned chat, as the "Unpin chat" entry below shows. The
    // callback writes to chosen, which is declared first so that it outlives the menu.
    auto menu = makeAiConversationMenu(aiConversationMenuActions(true),
                                       [&](AiConversationMenuAction a) { chosen.push_back(a); });
    menu->attach_to_widget(list().archivedButton());
    // Places the menu's top left corner at the button's bottom left corner. It is opened from
    // code, so there is no trigger event to pass.
    menu->popup_at_widget(&list().archivedButton(), Gdk::GRAVITY_SOUTH_WEST,
                          Gdk::GRAVITY_NORTH_WEST, nullptr);
    ASSERT_TRUE(gt::pumpUntil([&] { return menu->get_mapped(); }, 3000));
    std::vector<std::string> labels;
    for (Gtk::Widget* child : menu->get_children()) {
        labels.push_back(labelOf(*child));
    }
    EXPECT_EQ(labels, (std::vector<std::string>{"Rename chat", "Unpin chat", "Chat settings",
                                                "Archive chat", "Delete chat"}));
    // A missing entry would come back as null, which press reports as a failure.
    press(menuItem(menu.get(), "Chat settings"));
    ASSERT_TRUE(gt::pumpUntil([&] { return !chosen.empty(); }, 3000));
    // One click gives exactly one action, and the entry called "Chat settings" stands for
    // editModelSettings.
    EXPECT_EQ(chosen,
              (std::vector<AiConversationMenuAction>{AiConversationMenuAction::editModelSettings}));

    bool closed = false;
    // The coroutine gets what it needs as parameters and captures nothing: the lambda object is
    // gone at the end of this statement, while the coroutine runs on until the dialog closes.
    // Parameters live in its own frame, though closed is held by reference and must outlast it.
    spawn(
        [](bool& done, Gtk::Window* parent) -> Task<void> {
            auto showing = showAiRelayInfo(parent, true);
            co_await std::move(showing);
            done = true;
        }(closed, window.get()),
        "relay info");
    AiChatRelayInfoDialog* info = nullptr;
    ASSERT_TRUE(gt::pumpUntil(
        [&] {
            // showAiRelayInfo returns a task and not the dialog, so the window is found by its
            // type.
            for (Gtk::Window* w : Gtk::Window::list_toplevels()) {
                if (auto* d = dynamic_cast<AiChatRelayInfoDialog*>(w); d && d->get_mapped()) {
                    info = d;
                }
            }
            return info != nullptr;
        },
        3000));
    EXPECT_EQ(info->get_title(), "AI Relay & Data Handling");
    gt::pump(100);
    auto shot = design::gallery::drawWindow(*info);
    ASSERT_TRUE(shot);
    design::gallery::saveArtifact(shot, "relay-info-cloud-on");
    press(buttonIn(*info, "Close"));
    // This shows that the awaited task ends when the dialog closes, and it keeps the test from
    // returning while the coroutine still refers to closed.
    ASSERT_TRUE(gt::pumpUntil([&] { return closed; }, 3000));
}

}  // namespace
}  // namespace kestrova::ai::testing
