// Organising notes with the keyboard and the pointer, as a user does it under a window manager:
// folders made, renamed and deleted with the notes they hold, a group chosen with Ctrl and Shift
// clicks and acted on with the row menu and the toast's Undo, and the list walked with the arrows.
#include <X11/Xlib.h>
#include <X11/extensions/XTest.h>
#include <gdk/gdkx.h>
#include <gtest/gtest.h>

#include <gdk/gdkkeysyms.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <functional>
#include <map>
#include <string>
#include <vector>

#include "journeys/home_steps.h"
#include "journeys/journey_app.h"
#include "support/wait_bound.h"

namespace kestrova::journeys {
namespace {

std::string folderSeed(int id, const std::string& name, const std::string& t) {
    return "INSERT INTO rivers (id, name, color_value, show_in_home, created_at, updated_at) "
           "VALUES (" +
           std::to_string(id) + ", '" + name + "', 4283215696, 0, " + t + ", " + t + ")";
}

// The rows of the notes found anew (clicks open each), from a pane with no tab open: a note
// open already would not show as opened by its row's click.
std::map<std::string, int> findRows(JourneyApp& app, GtkWidget* list,
                                    const std::vector<std::string>& titles) {
    for (int i = 0; i < 8 && !openTabTitles(app).empty(); ++i) {
        const std::size_t open = openTabTitles(app).size();
        app.keys({GDK_KEY_Control_L, GDK_KEY_w});
        app.waitFor([&] { return openTabTitles(app).size() < open; }, 3s);
    }
    return rowsOfNotes(app, list, titles);
}

// A shown widget whose opacity (and that of everything around it) is whole: a toast still
// sliding in has its button where it was a frame ago.
bool settled(GtkWidget* w) {
    for (GtkWidget* p = w; p != nullptr; p = gtk_widget_get_parent(p)) {
        if (gtk_widget_get_opacity(p) < 0.999) {
            return false;
        }
    }
    return true;
}

// Runs the loop until `done` holds or `bound` has passed, looking at `done` after every turn.
// The journey's own waits look after up to fifty busy turns: on a loaded machine (a frame of the
// list's moving rows each) that took a second and more, and a toast lives 4 s from its first
// frame.
bool promptly(const std::function<bool()>& done, std::chrono::milliseconds bound) {
    const auto deadline = std::chrono::steady_clock::now() + test_waits::waitBound(bound);
    while (!done()) {
        if (std::chrono::steady_clock::now() >= deadline) {
            return done();
        }
        if (!g_main_context_iteration(nullptr, FALSE)) {
            g_usleep(1000);
        }
    }
    return true;
}

// Runs the loop for `time`, turn by turn.
void runFor(std::chrono::milliseconds time) {
    const auto end = std::chrono::steady_clock::now() + time;
    while (std::chrono::steady_clock::now() < end) {
        if (!g_main_context_iteration(nullptr, FALSE)) {
            g_usleep(1000);
        }
    }
}

// The toast's Undo once it has settled; null when none came.
GtkWidget* toastUndo(JourneyApp& app) {
    GtkWidget* undo = nullptr;
    promptly(
        [&] {
            undo = app.find([&](GtkWidget* w) {
                return GTK_IS_BUTTON(w) &&
                       gtk_style_context_has_class(gtk_widget_get_style_context(w),
                                                   "kestrova-snackbar-action") &&
                       gtk_button_get_label(GTK_BUTTON(w)) != nullptr &&
                       std::string(gtk_button_get_label(GTK_BUTTON(w))) == "Undo" && settled(w);
            });
            return undo != nullptr;
        },
        std::chrono::seconds(10));
    return undo;
}

// Clicks the toast's Undo found settled just now (it stays where it is until it leaves), with
// the pointer and button as a click does but without waiting for the point to hold still, each
// step run promptly: the Undo must land within the toast's life. Says for a failure whether the
// button took the click and how long after the toast had settled the click was done.
std::string clickUndo(GtkWidget* undo) {
    const auto settledAt = std::chrono::steady_clock::now();
    bool taken = false;
    const gulong handler = g_signal_connect_swapped(
        undo, "clicked", G_CALLBACK(+[](bool* flag) { *flag = true; }), &taken);
    g_object_add_weak_pointer(G_OBJECT(undo), reinterpret_cast<gpointer*>(&undo));
    Display* display = gdk_x11_display_get_xdisplay(gdk_display_get_default());
    const auto [x, y] = JourneyApp::screenPoint(undo, gtk_widget_get_allocated_width(undo) / 2,
                                                gtk_widget_get_allocated_height(undo) / 2);
    XTestFakeMotionEvent(display, -1, x, y, CurrentTime);
    XFlush(display);
    // A button takes a press once the pointer is over it, which it shows by its hover state.
    promptly(
        [&] {
            return undo == nullptr ||
                   (gtk_widget_get_state_flags(undo) & GTK_STATE_FLAG_PRELIGHT) != 0;
        },
        std::chrono::seconds(1));
    XTestFakeButtonEvent(display, 1, True, CurrentTime);
    XFlush(display);
    runFor(std::chrono::milliseconds(40));
    XTestFakeButtonEvent(display, 1, False, CurrentTime);
    XFlush(display);
    promptly([&] { return taken; }, std::chrono::milliseconds(500));
    const auto ms = std::chrono::duration_cast<std::chrono::milliseconds>(
                        std::chrono::steady_clock::now() - settledAt)
                        .count();
    if (undo != nullptr) {
        g_signal_handler_disconnect(undo, handler);
        g_object_remove_weak_pointer(G_OBJECT(undo), reinterpret_cast<gpointer*>(&undo));
    }
    return std::string(taken ? "the Undo took the click" : "the Undo never took the click") +
           ", done " + std::to_string(ms) + " ms after the toast had settled";
}

// The item of the row menu (or any shown menu) titled `text`.
GtkWidget* menuItem(JourneyApp& app, const std::string& text) {
    GtkWidget* item = nullptr;
    app.waitFor([&] {
        item = app.find([&](GtkWidget* w) {
            return GTK_IS_MENU_ITEM(w) &&
                   std::string(gtk_menu_item_get_label(GTK_MENU_ITEM(w)) != nullptr
                                   ? gtk_menu_item_get_label(GTK_MENU_ITEM(w))
                                   : "") == text;
        });
        return item != nullptr;
    });
    return item;
}

// The button labelled `label` inside the shown widget named `dialog`.
GtkWidget* buttonIn(JourneyApp& app, const std::string& dialog, const std::string& label) {
    GtkWidget* button = nullptr;
    app.waitFor([&] {
        GtkWidget* box = app.findNamed(dialog);
        button = box == nullptr ? nullptr : app.find([&](GtkWidget* w) {
            return GTK_IS_BUTTON(w) && gtk_widget_is_ancestor(w, box) &&
                   gtk_button_get_label(GTK_BUTTON(w)) != nullptr &&
                   label == gtk_button_get_label(GTK_BUTTON(w)) && gtk_widget_is_sensitive(w);
        });
        return button != nullptr;
    });
    return button;
}

// Answers a question asked in a loop of its own (a dialog run while the action waits, during
// which the journey's own wait cannot go on): from a timer of that loop, the button labelled
// `label` of the dialog named `dialog` is clicked once it shows. `answered` is set then.
struct ModalAnswer {
    JourneyApp* app;
    std::string dialog;
    std::string label;
    bool answered = false;
    bool destructive = false;  // the button wears the theme's error fill
};

void answerModal(ModalAnswer& answer) {
    g_timeout_add(
        100,
        +[](gpointer data) -> gboolean {
            auto* a = static_cast<ModalAnswer*>(data);
            GtkWidget* box = a->app->findNamed(a->dialog);
            GtkWidget* button = box == nullptr ? nullptr : a->app->find([&](GtkWidget* w) {
                return GTK_IS_BUTTON(w) && gtk_widget_is_ancestor(w, box) &&
                       gtk_button_get_label(GTK_BUTTON(w)) != nullptr &&
                       a->label == gtk_button_get_label(GTK_BUTTON(w));
            });
            if (button == nullptr) {
                return G_SOURCE_CONTINUE;
            }
            a->destructive = gtk_style_context_has_class(gtk_widget_get_style_context(button),
                                                         "destructive-action");
            a->app->click(button);
            a->answered = true;
            return G_SOURCE_REMOVE;
        },
        &answer);
}

// The icon of the toast that shows `message` (the card's image beside its text), or "".
std::string toastIcon(const JourneyApp& app, const std::string& message) {
    GtkWidget* label = app.findText(message);
    for (GtkWidget* card = label; card != nullptr; card = gtk_widget_get_parent(card)) {
        GtkWidget* image = app.find([&](GtkWidget* w) {
            return GTK_IS_IMAGE(w) && gtk_widget_is_ancestor(w, card) &&
                   gtk_image_get_storage_type(GTK_IMAGE(w)) == GTK_IMAGE_ICON_NAME;
        });
        if (image != nullptr) {
            const gchar* name = nullptr;
            gtk_image_get_icon_name(GTK_IMAGE(image), &name, nullptr);
            return name != nullptr ? name : "";
        }
    }
    return "";
}

// What the user would call the notes' state: text, folder, pin, archive and delete marks.
const char* kStateOf =
    "SELECT id, title, body, ifnull(river_id, '-'), ifnull(pinned_at, '-'), archived, "
    "ifnull(archived_at, '-'), deleted "
    "FROM thoughts WHERE id IN (31, 32, 33, 34) ORDER BY id";

// A group chosen with a click, a Ctrl+click and a Shift+click is deleted from the row menu
// (asked first) and comes back with the toast's Undo exactly as it was, its pinned note pinned;
// the same group archived comes back from the archive's Undo, and unpinned, from the unpin's
// Undo in its place among the pinned notes (listed by the time they were pinned).
TEST(OrganiseJourney, AGroupChosenWithCtrlAndShiftIsDeletedAndArchivedAndUndoneAsItWas) {
    JourneyOptions options;
    options.seedSql = {noteSeed(31, "Seed order", nowSeconds(-std::chrono::seconds(40))),
                       noteSeed(32, "Compost plan", nowSeconds(-std::chrono::seconds(30))),
                       noteSeed(33, "Bean rows", nowSeconds(-std::chrono::seconds(20))),
                       noteSeed(34, "Shed roof", nowSeconds(-std::chrono::seconds(10))),
                       "UPDATE thoughts SET pinned_at = " + nowSeconds(-std::chrono::seconds(300)) +
                           " WHERE id = 31",
                       "UPDATE thoughts SET pinned_at = " + nowSeconds(-std::chrono::seconds(200)) +
                           " WHERE id = 32"};
    JourneyApp app(options);
    ASSERT_TRUE(app.start()) << app.failure();
    GtkWidget* list = app.findNamed("home-note-list");
    const std::vector<std::string> titles{"Seed order", "Compost plan", "Bean rows", "Shed roof"};
    auto rows = findRows(app, list, titles);
    ASSERT_EQ(rows.size(), 4u) << "the rows of the notes were not found";
    const auto before = app.query(kStateOf);

    const auto chooseGroup = [&] {
        app.clickAt(list, 120, rows.at("Seed order"));
        ASSERT_TRUE(app.waitFor([&] { return showsOpenNote(app, "Seed order"); }, 3s));
        // Listed pinned first (Compost plan, Seed order), then Shed roof and Bean rows.
        clickWith(app, GDK_KEY_Control_L, list, 120, rows.at("Bean rows"));
        clickWith(app, GDK_KEY_Shift_L, list, 120, rows.at("Shed roof"));
        // Three chosen: the group's own menu names them.
        app.clickAt(list, 120, rows.at("Shed roof"), 3);
        ASSERT_NE(menuItem(app, "Archive 3 notes"), nullptr)
            << "the group is not the open note and the range from Bean rows to Shed roof: "
            << app.describeShown();
    };

    ASSERT_NO_FATAL_FAILURE(chooseGroup());
    GtkWidget* remove = menuItem(app, "Delete 3 notes...");
    ASSERT_NE(remove, nullptr) << app.describeShown();
    ModalAnswer confirm{&app, "delete-notes-confirm", "Delete"};
    answerModal(confirm);
    app.click(remove);
    ASSERT_TRUE(app.waitFor([&] { return confirm.answered; })) << "the delete did not ask";
    EXPECT_TRUE(confirm.destructive) << "\"Delete\" is not filled in the error colour";
    ASSERT_TRUE(app.waitFor([&] {
        return app.queryValue("SELECT count(*) FROM thoughts WHERE deleted = 1") == "3";
    })) << "the group was not deleted";
    EXPECT_EQ(app.queryValue("SELECT deleted FROM thoughts WHERE id = 32"), "0")
        << "the note outside the range was deleted";
    GtkWidget* undo = toastUndo(app);
    ASSERT_NE(undo, nullptr) << app.describeShown();
    EXPECT_NE(app.findText("3 notes deleted"), nullptr) << app.describeShown();
    EXPECT_EQ(toastIcon(app, "3 notes deleted"), "user-trash-symbolic");
    std::string clicked = clickUndo(undo);
    EXPECT_TRUE(app.waitFor([&] { return app.query(kStateOf) == before; }))
        << "Undo did not put the notes back as they were (" << clicked << ")";
    EXPECT_TRUE(app.waitFor([&] { return app.findText("Delete undone") != nullptr; }))
        << app.describeShown();

    // The same rows again, now archived together.
    rows = findRows(app, list, titles);
    ASSERT_EQ(rows.size(), 4u) << "the restored notes are not all in the list";
    ASSERT_NO_FATAL_FAILURE(chooseGroup());
    GtkWidget* archive = menuItem(app, "Archive 3 notes");
    ASSERT_NE(archive, nullptr) << app.describeShown();
    app.click(archive);
    ASSERT_TRUE(app.waitFor([&] {
        return app.queryValue("SELECT count(*) FROM thoughts WHERE archived = 1") == "3";
    })) << "the group was not archived";
    undo = toastUndo(app);
    ASSERT_NE(undo, nullptr) << app.describeShown();
    EXPECT_EQ(toastIcon(app, "3 notes archived"), "folder-download-symbolic");
    clicked = clickUndo(undo);
    EXPECT_TRUE(app.waitFor([&] { return app.query(kStateOf) == before; }))
        << "Undo did not take the notes out of the archive as they were (" << clicked << ")";

    rows = findRows(app, list, titles);
    ASSERT_EQ(rows.size(), 4u) << "the notes taken out of the archive are not all in the list";
    ASSERT_NO_FATAL_FAILURE(chooseGroup());
    GtkWidget* unpin = menuItem(app, "Unpin 3 notes");
    ASSERT_NE(unpin, nullptr) << app.describeShown();
    app.click(unpin);
    ASSERT_TRUE(app.waitFor([&] {
        return app.queryValue("SELECT pinned_at IS NULL FROM thoughts WHERE id = 31") == "1";
    })) << "the group was not unpinned";
    undo = toastUndo(app);
    ASSERT_NE(undo, nullptr) << app.describeShown();
    clicked = clickUndo(undo);
    EXPECT_TRUE(app.waitFor([&] { return app.query(kStateOf) == before; }))
        << "Undo did not pin the note again as it was (pinned at "
        << app.queryValue("SELECT ifnull(pinned_at, '-') FROM thoughts WHERE id = 31").value_or("?")
        << "; " << clicked << ")";
    rows = findRows(app, list, titles);
    ASSERT_EQ(rows.size(), 4u);
    EXPECT_LT(rows.at("Compost plan"), rows.at("Seed order"))
        << "the note pinned again went above the one pinned after it";
}

// The icon the toast showing `message` draws beside it; empty when no such toast shows.
std::string toastIcon(JourneyApp& app, const std::string& message) {
    GtkWidget* label = app.find([&](GtkWidget* w) {
        return GTK_IS_LABEL(w) && message == gtk_label_get_text(GTK_LABEL(w)) &&
               gtk_widget_get_ancestor(w, GTK_TYPE_EVENT_BOX) != nullptr &&
               gtk_style_context_has_class(
                   gtk_widget_get_style_context(gtk_widget_get_ancestor(w, GTK_TYPE_EVENT_BOX)),
                   "kestrova-snackbar");
    });
    if (label == nullptr) {
        return "";
    }
    GtkWidget* card = gtk_widget_get_ancestor(label, GTK_TYPE_EVENT_BOX);
    GtkWidget* image =
        app.find([&](GtkWidget* w) { return GTK_IS_IMAGE(w) && gtk_widget_is_ancestor(w, card); });
    const gchar* name = nullptr;
    if (image != nullptr) {
        gtk_image_get_icon_name(GTK_IMAGE(image), &name, nullptr);
    }
    return name != nullptr ? name : "";
}

// A group with a note pinned already, pinned from the row menu in a wide window: the
// toast counts the notes the action pinned, under the pin's icon, and its Undo unpins those and
// leaves the one pinned before (pictures `toast-group-pinned-<theme>-<width>`).
void pinAGroupWithAPinnedNote(const std::string& theme) {
    JourneyOptions options;
    options.seedSql = {noteSeed(41, "Rain gauge", nowSeconds(-std::chrono::seconds(30))),
                       noteSeed(42, "Mulch depth", nowSeconds(-std::chrono::seconds(20))),
                       noteSeed(43, "Hose reel", nowSeconds(-std::chrono::seconds(10))),
                       "UPDATE thoughts SET pinned_at = " + nowSeconds(-std::chrono::seconds(300)) +
                           " WHERE id = 41"};
    JourneyApp app(options);
    ASSERT_TRUE(app.start()) << app.failure();
    const std::vector<std::string> titles{"Rain gauge", "Mulch depth", "Hose reel"};
    const char* kPins =
        "SELECT group_concat(id || ':' || (pinned_at IS NOT NULL), ' ') FROM "
        "(SELECT id, pinned_at FROM thoughts ORDER BY id)";
    for (const int width : {1600, 1100}) {
        SCOPED_TRACE(width);
        gtk_window_resize(app.window(), width, 900);
        ASSERT_TRUE(app.waitFor([&] {
            int w = 0;
            int h = 0;
            gtk_window_get_size(app.window(), &w, &h);
            return w == width;
        }));
        GtkWidget* list = app.waitForNamed("home-note-list");
        ASSERT_NE(list, nullptr) << app.describeShown();
        auto rows = findRows(app, list, titles);
        ASSERT_EQ(rows.size(), 3u) << "the rows of the notes were not found";
        app.clickAt(list, 120, rows.at("Rain gauge"));
        ASSERT_TRUE(app.waitFor([&] { return showsOpenNote(app, "Rain gauge"); }, 3s));
        clickWith(app, GDK_KEY_Control_L, list, 120, rows.at("Mulch depth"));
        clickWith(app, GDK_KEY_Control_L, list, 120, rows.at("Hose reel"));
        app.clickAt(list, 120, rows.at("Hose reel"), 3);
        GtkWidget* pin = menuItem(app, "Pin 3 notes");
        ASSERT_NE(pin, nullptr) << app.describeShown();
        app.click(pin);
        ASSERT_TRUE(app.waitFor([&] { return app.queryValue(kPins) == "41:1 42:1 43:1"; }))
            << "the group was not pinned";
        GtkWidget* undo = toastUndo(app);
        ASSERT_NE(undo, nullptr) << app.describeShown();
        EXPECT_NE(app.findText("2 notes pinned"), nullptr) << app.describeShown();
        EXPECT_EQ(app.findText("3 notes pinned"), nullptr) << "the note pinned before counted";
        EXPECT_EQ(toastIcon(app, "2 notes pinned"), "view-pin-symbolic");
        saveScreenshot(app, "toast-group-pinned-" + theme + "-" + std::to_string(width));
        const std::string clicked = clickUndo(undo);
        EXPECT_TRUE(app.waitFor([&] { return app.queryValue(kPins) == "41:1 42:0 43:0"; }))
            << "Undo did not unpin exactly the two it pinned (" << clicked << ")";
        ASSERT_TRUE(app.waitFor([&] { return app.findText("2 notes pinned") == nullptr; }));
    }
}

TEST(OrganiseJourney, PinningAGroupCountsTheNotesItPinnedUnderThePinInTheLightTheme) {
    pinAGroupWithAPinnedNote("light");
}

TEST(OrganiseJourney, PinningAGroupCountsTheNotesItPinnedUnderThePinInTheDarkTheme) {
    setenv("GTK_THEME", "Adwaita:dark", 1);
    pinAGroupWithAPinnedNote("dark");
}

// The sidebar row of the folder named `name` (its label), null when none shows.
GtkWidget* sidebarFolderNamed(JourneyApp& app, const std::string& name) {
    return app.find([&](GtkWidget* w) {
        const std::string id = gtk_widget_get_name(w);
        if (!id.starts_with("desktop-sidebar-folder-")) {
            return false;
        }
        return app.find([&](GtkWidget* l) {
            return GTK_IS_LABEL(l) && gtk_widget_is_ancestor(l, w) &&
                   name == gtk_label_get_text(GTK_LABEL(l));
        }) != nullptr;
    });
}

// A folder made from the sidebar and named by typing, a folder holding notes renamed in its
// details and then deleted there: its notes come to Home, none of them lost.
TEST(OrganiseJourney, FoldersAreMadeRenamedAndDeletedWithTheirNotesKept) {
    const std::string t = nowSeconds(-std::chrono::seconds(30));
    JourneyOptions options;
    options.seedSql = {folderSeed(7, "Garden", t), noteSeed(31, "Seed order", t),
                       noteSeed(32, "Compost plan", t), noteSeed(33, "Bean rows", t),
                       "UPDATE thoughts SET river_id = 7 WHERE id IN (31, 32)"};
    JourneyApp app(options);
    ASSERT_TRUE(app.start()) << app.failure();
    GtkWidget* garden = app.waitForNamed("desktop-sidebar-folder-7");
    ASSERT_NE(garden, nullptr) << app.describeShown();

    GtkWidget* make = app.findNamed("desktop-sidebar-new-folder");
    ASSERT_NE(make, nullptr) << app.describeShown();
    app.click(make);
    ASSERT_NE(app.waitForNamed("new-folder-dialog"), nullptr) << app.describeShown();
    app.type("Reading list");
    app.keys({GDK_KEY_Return});
    EXPECT_TRUE(app.waitFor([&] {
        return app.queryValue(
                   "SELECT count(*) FROM rivers WHERE name = 'Reading list' AND "
                   "deleted = 0") == "1";
    })) << "no folder was made";
    EXPECT_TRUE(app.waitFor([&] { return sidebarFolderNamed(app, "Reading list") != nullptr; }))
        << app.describeShown();
    EXPECT_TRUE(app.waitFor([&] { return app.findNamed("new-folder-dialog") == nullptr; }))
        << "the dialog stayed";

    // Renamed in its details: the name typed over the old one, Enter saves.
    garden = app.waitForNamed("desktop-sidebar-folder-7");
    app.clickAt(garden, 40, gtk_widget_get_allocated_height(garden) / 2, 3);
    ASSERT_NE(app.waitForNamed("folder-details-dialog"), nullptr) << app.describeShown();
    GtkWidget* name = app.find([&](GtkWidget* w) {
        return GTK_IS_ENTRY(w) && gtk_widget_is_ancestor(w, app.findNamed("folder-details-dialog"));
    });
    ASSERT_NE(name, nullptr) << app.describeShown();
    ASSERT_TRUE(app.clickToFocus(name));
    app.keys({GDK_KEY_Control_L, GDK_KEY_a});
    app.type("Allotment");
    app.keys({GDK_KEY_Return});
    EXPECT_TRUE(app.waitFor([&] {
        return app.queryValue("SELECT name FROM rivers WHERE id = 7") == "Allotment";
    })) << "the folder kept its name: "
        << app.describeShown();
    EXPECT_TRUE(app.waitFor([&] { return sidebarFolderNamed(app, "Allotment") != nullptr; }))
        << app.describeShown();
    EXPECT_TRUE(app.waitFor([&] { return app.findNamed("folder-details-dialog") == nullptr; }));

    // Deleted there, after the question: the notes come to Home.
    garden = app.waitForNamed("desktop-sidebar-folder-7");
    app.clickAt(garden, 40, gtk_widget_get_allocated_height(garden) / 2, 3);
    GtkWidget* remove = app.waitForNamed("folder-details-delete");
    ASSERT_NE(remove, nullptr) << app.describeShown();
    app.click(remove);
    GtkWidget* confirm = buttonIn(app, "delete-river-dialog", "Delete");
    ASSERT_NE(confirm, nullptr) << app.describeShown();
    app.click(confirm);
    EXPECT_TRUE(app.waitFor([&] {
        return app.queryValue("SELECT deleted FROM rivers WHERE id = 7") == "1";
    })) << "the folder is still there";
    EXPECT_TRUE(app.waitFor([&] {
        return app.queryValue(
                   "SELECT count(*) FROM thoughts WHERE id IN (31, 32) AND river_id IS "
                   "NULL AND deleted = 0 AND archived = 0") == "2";
    })) << "the folder's notes did not come to Home";
    EXPECT_TRUE(app.waitFor([&] { return app.findNamed("desktop-sidebar-folder-7") == nullptr; }))
        << app.describeShown();
    const auto rows =
        findRows(app, app.findNamed("home-note-list"), {"Seed order", "Compost plan", "Bean rows"});
    EXPECT_EQ(rows.size(), 3u) << "Home does not list the deleted folder's notes";
    saveScreenshot(app, "organise-folder-deleted");
}

// Whether the keyboard is inside `widget` (the drawn list's canvas has it).
bool keyboardIn(JourneyApp& app, GtkWidget* widget) {
    return app.find([&](GtkWidget* w) {
        return gtk_widget_has_focus(w) && (w == widget || gtk_widget_is_ancestor(w, widget));
    }) != nullptr;
}

// The list from the keyboard after a click on a row: Down and Up move the mark from the row
// clicked, Enter opens the marked note, and the list keeps the keyboard for the next key.
TEST(OrganiseJourney, TheArrowsWalkTheListFromTheClickedRowAndEnterOpensTheMarkedNote) {
    JourneyOptions options;
    options.seedSql = {noteSeed(31, "Seed order", nowSeconds(-std::chrono::seconds(10))),
                       noteSeed(32, "Compost plan", nowSeconds(-std::chrono::seconds(20))),
                       noteSeed(33, "Bean rows", nowSeconds(-std::chrono::seconds(30)))};
    JourneyApp app(options);
    ASSERT_TRUE(app.start()) << app.failure();
    GtkWidget* list = app.findNamed("home-note-list");
    const auto rows = findRows(app, list, {"Seed order", "Compost plan", "Bean rows"});
    ASSERT_EQ(rows.size(), 3u) << "the rows of the notes were not found";
    ASSERT_LT(rows.at("Seed order"), rows.at("Compost plan"));
    ASSERT_LT(rows.at("Compost plan"), rows.at("Bean rows"));

    app.clickAt(list, 120, rows.at("Seed order"));
    ASSERT_TRUE(app.waitFor([&] { return showsOpenNote(app, "Seed order"); }, 3s));
    ASSERT_TRUE(app.waitFor([&] { return keyboardIn(app, list); }, 3s))
        << "the list gave the keyboard away after the click";
    const struct {
        std::vector<unsigned> keys;
        const char* opens;
    } steps[] = {{{GDK_KEY_Down}, "Compost plan"},
                 {{GDK_KEY_Down}, "Bean rows"},
                 {{GDK_KEY_Down}, "Bean rows"},  // the last row stays marked
                 {{GDK_KEY_Up, GDK_KEY_Up}, "Seed order"}};
    for (const auto& step : steps) {
        SCOPED_TRACE(step.opens);
        for (const unsigned key : step.keys) {
            app.keys({key});
        }
        app.keys({GDK_KEY_Return});
        EXPECT_TRUE(app.waitFor([&] { return showsOpenNote(app, step.opens); }, 3s))
            << app.describeShown();
        EXPECT_TRUE(keyboardIn(app, list)) << "Enter took the keyboard out of the list";
    }
    saveScreenshot(app, "organise-list-keyboard");
}

// On the task board (the Labs switch on): a task ticked on its card is done in the database,
// the toast's Undo opens it again with no completion time left behind.
TEST(OrganiseJourney, ATaskTickedOnTheBoardIsDoneAndTheToastsUndoOpensItAgain) {
    const std::string t = nowSeconds(-std::chrono::seconds(30));
    JourneyOptions options;
    options.seedSql = {noteSeed(31, "Seed order", t), noteSeed(32, "Compost plan", t),
                       "UPDATE thoughts SET is_task = 1, status = 'open' WHERE id IN (31, 32)"};
    options.beforeStart = [](const std::filesystem::path& database) {
        std::ofstream(database.parent_path() / "preferences.json")
            << R"({"advanced_views_show_tasks_v1": true})";
    };
    JourneyApp app(options);
    ASSERT_TRUE(app.start()) << app.failure();
    GtkWidget* tasks = app.waitForNamed("desktop-sidebar-tasks");
    ASSERT_NE(tasks, nullptr) << app.describeShown();
    app.click(tasks);
    ASSERT_NE(app.waitForNamed("todo-overview-screen"), nullptr) << app.describeShown();
    GtkWidget* check = app.waitForNamed("kanban-check-31");
    ASSERT_NE(check, nullptr) << app.describeShown();
    const auto before = app.query(
        "SELECT status, ifnull(completed_at, '-'), is_task FROM thoughts "
        "WHERE id IN (31, 32) ORDER BY id");
    app.click(check);
    EXPECT_TRUE(app.waitFor([&] {
        return app.queryValue(
                   "SELECT status || (completed_at IS NOT NULL) FROM thoughts WHERE "
                   "id = 31") == "done1";
    })) << "the ticked task is not done";
    EXPECT_EQ(app.queryValue("SELECT status FROM thoughts WHERE id = 32"), "open");
    GtkWidget* undo = toastUndo(app);
    ASSERT_NE(undo, nullptr) << app.describeShown();
    saveScreenshot(app, "organise-board-done");
    const std::string clicked = clickUndo(undo);
    EXPECT_TRUE(app.waitFor([&] {
        return app.query(
                   "SELECT status, ifnull(completed_at, '-'), is_task FROM thoughts WHERE "
                   "id IN (31, 32) ORDER BY id") == before;
    })) << "Undo did not open the task again as it was ("
        << clicked << ")";
}

}  // namespace
}  // namespace kestrova::journeys
