// Drag and drop on the home screen with the pointer, as a user does it under a window manager:
// a note row onto a sidebar folder, the pin line, a pane and another note; a folder onto a folder;
// a tab onto a pane's edge; near the list's edge and over a collapsed folder while carrying; and a
// file dragged from another program onto the list.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstdio>
#include <fstream>
#include <map>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "journeys/drawn_text.h"
#include "journeys/home_steps.h"
#include "journeys/journey_app.h"
#include "journeys/temporary_profile.h"
#include "support/held_loop.h"
#include "support/test_paths.h"

namespace kestrova::journeys {
namespace {

std::string folderSeed(int id, const std::string& name, const std::string& parent,
                       const std::string& t) {
    return "INSERT INTO rivers (id, name, color_value, show_in_home, parent_river_id, created_at, "
           "updated_at) VALUES (" +
           std::to_string(id) + ", '" + name + "', 4283215696, 0, " + parent + ", " + t + ", " + t +
           ")";
}

// Closes the open tabs with Ctrl+W until the pane shows nothing.
bool closeAllTabs(JourneyApp& app) {
    for (int i = 0; i < 8 && !openTabTitles(app).empty(); ++i) {
        const std::size_t open = openTabTitles(app).size();
        app.keys({GDK_KEY_Control_L, GDK_KEY_w});
        app.waitFor([&] { return openTabTitles(app).size() < open; }, 3s);
    }
    return openTabTitles(app).empty();
}

int width(GtkWidget* w) {
    return gtk_widget_get_allocated_width(w);
}
int height(GtkWidget* w) {
    return gtk_widget_get_allocated_height(w);
}

// The other program a file is dragged from (tests/journeys/file_drag_source.cpp), read through
// what it says on its standard output; stopped at the end if it still runs.
class FileDragSource {
  public:
    explicit FileDragSource(const std::string& file) {
        const char* argv[] = {KESTROVA_TEST_PATH(KESTROVA_FILE_DRAG_SOURCE), file.c_str(), nullptr};
        GError* error = nullptr;
        if (!g_spawn_async_with_pipes(nullptr, const_cast<gchar**>(argv), nullptr,
                                      G_SPAWN_DO_NOT_REAP_CHILD, nullptr, nullptr, &pid_, nullptr,
                                      &out_, nullptr, &error)) {
            failure_ = error->message;
            g_error_free(error);
            return;
        }
        fcntl(out_, F_SETFL, fcntl(out_, F_GETFL) | O_NONBLOCK);
    }
    ~FileDragSource() {
        if (pid_ > 0) {
            if (waitpid(pid_, nullptr, WNOHANG) == 0) {
                kill(pid_, SIGTERM);
                waitpid(pid_, nullptr, 0);
            }
            g_spawn_close_pid(pid_);
        }
        if (out_ >= 0) {
            close(out_);
        }
    }
    FileDragSource(const FileDragSource&) = delete;
    FileDragSource& operator=(const FileDragSource&) = delete;

    const std::string& failure() const { return failure_; }
    // Whether it has said a line starting with `start` (read on), the line's rest in `rest`.
    bool said(const std::string& start, std::string* rest = nullptr) {
        char buffer[256];
        for (ssize_t n; (n = read(out_, buffer, sizeof buffer)) > 0;) {
            said_.append(buffer, static_cast<std::size_t>(n));
        }
        for (std::size_t at = 0; at < said_.size();) {
            const std::size_t end = said_.find('\n', at);
            if (end == std::string::npos) {
                break;
            }
            const std::string line = said_.substr(at, end - at);
            if (line.starts_with(start)) {
                if (rest != nullptr) {
                    *rest = line.substr(start.size());
                }
                return true;
            }
            at = end + 1;
        }
        return false;
    }

  private:
    GPid pid_ = 0;
    int out_ = -1;
    std::string failure_;
    std::string said_;
};

TEST(DragJourney, ANoteRowDroppedOnASidebarFolderMovesTheNoteThere) {
    const std::string t = nowSeconds();
    JourneyOptions options;
    options.seedSql = {folderSeed(7, "Garden", "NULL", t), noteSeed(31, "Seed order", t)};
    JourneyApp app(options);
    ASSERT_TRUE(app.start()) << app.failure();
    GtkWidget* list = app.findNamed("home-note-list");
    GtkWidget* folder = app.waitForNamed("desktop-sidebar-folder-7");
    ASSERT_NE(folder, nullptr) << app.describeShown();
    const auto rows = rowsOfNotes(app, list, {"Seed order"});
    ASSERT_TRUE(rows.contains("Seed order")) << "no row of the list opens the note";

    app.drag(list, 120, rows.at("Seed order"), folder, width(folder) / 2, height(folder) / 2);
    EXPECT_TRUE(app.waitFor(
        [&] { return app.queryValue("SELECT river_id FROM thoughts WHERE id = 31") == "7"; }, 5s))
        << "the note stayed where it was";
}

TEST(DragJourney, ANoteRowDroppedOnThePinLinePinsIt) {
    const std::string t = nowSeconds();
    JourneyOptions options;
    options.seedSql = {noteSeed(31, "Seed order", t)};
    JourneyApp app(options);
    ASSERT_TRUE(app.start()) << app.failure();
    GtkWidget* list = app.findNamed("home-note-list");
    const auto rows = rowsOfNotes(app, list, {"Seed order"});
    ASSERT_TRUE(rows.contains("Seed order"));
    EXPECT_EQ(app.findText("Drop here to pin"), nullptr) << "the pin line shows only in a drag";

    ASSERT_TRUE(app.lift(list, 120, rows.at("Seed order"))) << "the drag never began";
    GtkWidget* strip = app.waitForNamed("home-pin-strip", 3s);
    ASSERT_NE(strip, nullptr) << app.describeShown();
    ASSERT_TRUE(app.waitFor([&] { return gtk_widget_get_opacity(strip) == 1; }, 3s))
        << "the pin line never came in";
    EXPECT_EQ(app.findText("Drop here to pin"), strip) << "the line is named for screen readers";
    app.carryTo(strip, width(strip) / 2, height(strip) / 2);
    app.drop();

    EXPECT_TRUE(app.waitFor(
        [&] { return app.queryValue("SELECT pinned_at FROM thoughts WHERE id = 31").has_value(); },
        5s))
        << "the note was not pinned";
    EXPECT_NE(app.waitForText("Thought pinned.", 5s), nullptr) << app.describeShown();
    EXPECT_TRUE(app.waitFor([&] { return app.findText("Drop here to pin") == nullptr; }, 3s))
        << "the pin line stayed after the drop";
}

TEST(DragJourney, ANoteRowDroppedOnAPaneOpensItThereEmptyOrNot) {
    const std::string t = nowSeconds();
    JourneyOptions options;
    options.seedSql = {noteSeed(31, "Seed order", t), noteSeed(32, "Compost plan", t)};
    JourneyApp app(options);
    ASSERT_TRUE(app.start()) << app.failure();
    GtkWidget* list = app.findNamed("home-note-list");
    const auto rows = rowsOfNotes(app, list, {"Seed order", "Compost plan"});
    ASSERT_EQ(rows.size(), 2u) << "the rows of both notes were not found";
    ASSERT_TRUE(closeAllTabs(app)) << app.describeShown();
    ASSERT_NE(app.waitForNamed("editor-start-pane", 3s), nullptr) << app.describeShown();

    // The empty pane: the note opens in it.
    GtkWidget* workspace = app.findNamed("editor-workspace");
    ASSERT_NE(workspace, nullptr);
    app.drag(list, 120, rows.at("Seed order"), workspace, width(workspace) / 2,
             height(workspace) / 2);
    EXPECT_TRUE(app.waitFor([&] { return showsOpenNote(app, "Seed order"); }, 5s))
        << app.describeShown();

    // A pane with a note open: the dropped one opens there too, in the same pane.
    app.drag(list, 120, rows.at("Compost plan"), workspace, width(workspace) / 2,
             height(workspace) / 2);
    EXPECT_TRUE(app.waitFor([&] { return showsOpenNote(app, "Compost plan"); }, 5s))
        << app.describeShown();
    EXPECT_EQ(app.findAll([](GtkWidget* w) {
                     return std::string(gtk_widget_get_name(w)) == "editor-tab-strip";
                 })
                  .size(),
              1u)
        << "the drop on the pane made another pane";
}

TEST(DragJourney, ANoteRowDroppedOnAnotherNoteMakesAnInsight) {
    const std::string t = nowSeconds();
    JourneyOptions options;
    options.seedSql = {noteSeed(31, "Seed order", t), noteSeed(32, "Compost plan", t)};
    JourneyApp app(options);
    ASSERT_TRUE(app.start()) << app.failure();
    GtkWidget* list = app.findNamed("home-note-list");
    const auto rows = rowsOfNotes(app, list, {"Seed order", "Compost plan"});
    ASSERT_EQ(rows.size(), 2u) << "the rows of both notes were not found";

    ASSERT_TRUE(app.lift(list, 120, rows.at("Seed order"))) << "the drag never began";
    // The pin line comes in over the list's top and moves no row: the row is where it was.
    app.carryTo(list, 140, rows.at("Compost plan") + 8);
    app.drop();
    EXPECT_TRUE(app.waitFor(
        [&] { return app.queryValue("SELECT insight_id FROM thoughts WHERE id = 31") == "32"; },
        5s))
        << "the note was not taken into the other";
    EXPECT_EQ(app.queryValue("SELECT is_insight FROM thoughts WHERE id = 32"), "1");
    EXPECT_TRUE(app.waitFor([&] { return app.showsTextContaining("Created insight"); }, 5s))
        << app.describeShown();
}

TEST(DragJourney, AFolderDroppedOnAnotherFolderNestsThere) {
    const std::string t = nowSeconds();
    JourneyOptions options;
    options.seedSql = {folderSeed(7, "Garden", "NULL", t), folderSeed(8, "Kitchen", "NULL", t)};
    JourneyApp app(options);
    ASSERT_TRUE(app.start()) << app.failure();
    GtkWidget* garden = app.waitForNamed("desktop-sidebar-folder-7");
    GtkWidget* kitchen = app.waitForNamed("desktop-sidebar-folder-8");
    ASSERT_TRUE(garden != nullptr && kitchen != nullptr) << app.describeShown();

    app.drag(garden, width(garden) / 2, height(garden) / 2, kitchen, width(kitchen) / 2,
             height(kitchen) / 2);
    EXPECT_TRUE(app.waitFor(
        [&] { return app.queryValue("SELECT parent_river_id FROM rivers WHERE id = 7") == "8"; },
        5s))
        << "the folder stayed where it was";
    EXPECT_TRUE(app.waitFor([&] { return app.showsTextContaining("River moved to Kitchen"); }, 5s))
        << app.describeShown();
}

TEST(DragJourney, ATabDroppedOnAPaneEdgeSplitsItIntoAPaneOfItsOwn) {
    const std::string t = nowSeconds();
    JourneyOptions options;
    options.seedSql = {noteSeed(31, "Seed order", t), noteSeed(32, "Compost plan", t)};
    JourneyApp app(options);
    ASSERT_TRUE(app.start()) << app.failure();
    // A window wide enough for two panes side by side.
    gtk_window_resize(app.window(), 1880, 1000);
    GtkWidget* list = app.findNamed("home-note-list");
    ASSERT_TRUE(app.waitFor([&] { return width(GTK_WIDGET(app.window())) >= 1800; }, 5s));
    const auto rows = rowsOfNotes(app, list, {"Seed order", "Compost plan"});
    ASSERT_EQ(rows.size(), 2u) << "the rows of both notes were not found";
    ASSERT_TRUE(closeAllTabs(app)) << app.describeShown();
    app.clickAt(list, 120, rows.at("Seed order"));
    ASSERT_TRUE(app.waitFor([&] { return showsOpenNote(app, "Seed order"); }, 3s));
    // The second note joins the pane as a tab of its own: dropped on the tab strip.
    GtkWidget* strip = app.findNamed("editor-tab-strip");
    ASSERT_NE(strip, nullptr);
    app.drag(list, 120, rows.at("Compost plan"), strip, width(strip) * 2 / 3, height(strip) / 2);
    ASSERT_TRUE(app.waitFor([&] { return openTabTitles(app).size() == 2; }, 5s))
        << app.describeShown();

    const auto stripCount = [&] {
        return app
            .findAll([](GtkWidget* w) {
                return std::string(gtk_widget_get_name(w)) == "editor-tab-strip";
            })
            .size();
    };
    ASSERT_EQ(stripCount(), 1u);
    // The strip builds its tabs again for the new one: the tab's middle is read once its first
    // layout has given it a size.
    const auto compostTab = [&] {
        return app.find([&](GtkWidget* w) {
            if (std::string(gtk_widget_get_name(w)) != "editor-tab" || width(w) <= 1) {
                return false;
            }
            GtkWidget* title = nullptr;
            for (GtkWidget* l : app.findAll([](GtkWidget* x) {
                     return GTK_IS_LABEL(x) &&
                            std::string(gtk_widget_get_name(x)) == "editor-tab-title";
                 })) {
                if (gtk_widget_is_ancestor(l, w) &&
                    std::string(gtk_label_get_text(GTK_LABEL(l))) == "Compost plan") {
                    title = l;
                }
            }
            return title != nullptr;
        });
    };
    GtkWidget* tab = nullptr;
    ASSERT_TRUE(app.waitFor([&] { return (tab = compostTab()) != nullptr; }, 5s))
        << app.describeShown();
    GtkWidget* workspace = app.findNamed("editor-workspace");
    app.drag(tab, width(tab) / 2, height(tab) / 2, workspace, width(workspace) * 19 / 20,
             height(workspace) / 2);

    EXPECT_TRUE(app.waitFor([&] { return stripCount() == 2; }, 5s))
        << "no second pane: " << app.describeShown();
    EXPECT_TRUE(showsOpenNote(app, "Seed order"));
    EXPECT_TRUE(showsOpenNote(app, "Compost plan"));
    EXPECT_EQ(openTabTitles(app).size(), 2u) << "a note is open twice or went away";
}

// Notes 0 to 39, a minute apart, the newest first: more than the list shows at once.
JourneyOptions fortyNotes() {
    JourneyOptions options;
    for (int i = 0; i < 40; ++i) {
        options.seedSql.push_back(noteSeed(100 + i, "Note " + std::to_string(i),
                                           nowSeconds(std::chrono::seconds(-60 * i))));
    }
    return options;
}

GtkAdjustment* noteListScroll(const JourneyApp& app, GtkWidget* list) {
    GtkWidget* scrollbar = app.find(
        [&](GtkWidget* w) { return GTK_IS_SCROLLBAR(w) && gtk_widget_is_ancestor(w, list); });
    return scrollbar != nullptr ? gtk_range_get_adjustment(GTK_RANGE(scrollbar)) : nullptr;
}

TEST(DragJourney, TheListScrollsByItselfWhileANoteIsHeldNearItsBottomEdge) {
    const std::string t = nowSeconds();
    JourneyApp app(fortyNotes());
    ASSERT_TRUE(app.start()) << app.failure();
    GtkWidget* list = app.findNamed("home-note-list");
    GtkAdjustment* scroll = noteListScroll(app, list);
    ASSERT_NE(scroll, nullptr) << "the list shows no scrollbar";
    const auto rows = rowsOfNotes(app, list, {"Note 0"});
    ASSERT_TRUE(rows.contains("Note 0"));
    const double start = gtk_adjustment_get_value(scroll);

    ASSERT_TRUE(app.lift(list, 120, rows.at("Note 0")));
    app.carryTo(list, 120, height(list) - 3);
    EXPECT_TRUE(app.waitFor([&] { return gtk_adjustment_get_value(scroll) > start + 80; }, 5s))
        << "the list did not scroll under the held note";

    // Back in the middle, it stops.
    app.carryTo(list, 120, height(list) / 2);
    double rested = gtk_adjustment_get_value(scroll);
    app.waitFor(
        [&] {
            const double now = gtk_adjustment_get_value(scroll);
            const bool still = now == rested;
            rested = now;
            return still;
        },
        3s);
    app.pump(300ms);  // a list still scrolling would move in this time
    EXPECT_EQ(gtk_adjustment_get_value(scroll), rested) << "the list kept scrolling";
    app.keys({GDK_KEY_Escape});
    app.drop();
}

// On a loaded machine a step of the list's scrolling that ran late is due again at once, a
// fraction of a millisecond on: the list still goes on to its end under the resting note, and the
// note then drops onto the last one there.
TEST(DragJourney, ANoteRestingNearTheListsBottomEdgeOnABusyMachineGoesToTheEndAndOntoTheLast) {
    recordDrawnFrames(isNoteListCanvas);
    JourneyApp app(fortyNotes());
    ASSERT_TRUE(app.start()) << app.failure();
    GtkWidget* list = app.findNamed("home-note-list");
    GtkAdjustment* scroll = noteListScroll(app, list);
    ASSERT_NE(scroll, nullptr) << "the list shows no scrollbar";
    const auto value = [&] { return gtk_adjustment_get_value(scroll); };
    const auto end = [&] {
        return gtk_adjustment_get_upper(scroll) - gtk_adjustment_get_page_size(scroll);
    };
    const auto rows = rowsOfNotes(app, list, {"Note 0"});
    ASSERT_TRUE(rows.contains("Note 0"));

    ASSERT_TRUE(app.lift(list, 120, rows.at("Note 0")));
    app.carryTo(list, 120, height(list) - 3);
    ASSERT_TRUE(app.waitFor([&] { return value() > 40; }, 5s)) << "the list did not scroll";
    int late = 0;
    for (int turns = 0; late < 3 && turns < 50 && value() < end(); ++turns) {
        const double before = value();
        ASSERT_TRUE(gtk_test::turnHeldBeforeRunning(40ms));
        late += value() != before ? 1 : 0;
    }
    EXPECT_TRUE(app.waitFor([&] { return value() >= end() - 0.5; }, 20s))
        << "the list stopped at " << value() << " of " << end() << " under the resting note";

    // At the end the last note is in sight: the held one goes into it.
    std::optional<double> last;
    app.waitFor(
        [&] {
            gtk_widget_queue_draw(list);
            const auto& frames = drawnFrames();
            for (const DrawnText& text : frames.empty() ? DrawnFrame{} : frames.back()) {
                if (text.text == "Note 39") {
                    last = text.y;
                }
            }
            return last.has_value();
        },
        5s);
    ASSERT_TRUE(last.has_value()) << "the list's end does not show the last note";
    app.carryTo(list, 140, static_cast<int>(*last) + 8);
    app.drop();
    EXPECT_TRUE(app.waitFor(
        [&] { return app.queryValue("SELECT insight_id FROM thoughts WHERE id = 100") == "139"; },
        5s))
        << "the held note did not go into the last one";
    EXPECT_TRUE(app.waitFor([&] { return app.showsTextContaining("Created insight"); }, 5s))
        << app.describeShown();
}

TEST(DragJourney, ACollapsedFolderOpensUnderANoteHeldOverIt) {
    const std::string t = nowSeconds();
    JourneyOptions options;
    options.seedSql = {folderSeed(7, "Garden", "NULL", t), folderSeed(9, "Herbs", "7", t),
                       noteSeed(31, "Seed order", t)};
    JourneyApp app(options);
    ASSERT_TRUE(app.start()) << app.failure();
    GtkWidget* list = app.findNamed("home-note-list");
    GtkWidget* garden = app.waitForNamed("desktop-sidebar-folder-7");
    ASSERT_NE(garden, nullptr) << app.describeShown();
    ASSERT_EQ(app.findNamed("desktop-sidebar-folder-9"), nullptr) << "the folder starts open";
    const auto rows = rowsOfNotes(app, list, {"Seed order"});
    ASSERT_TRUE(rows.contains("Seed order"));

    ASSERT_TRUE(app.lift(list, 120, rows.at("Seed order")));
    // The 700 ms it waits first is the sidebar's own test, on a held clock: here, it opens.
    app.carryTo(garden, width(garden) / 2, height(garden) / 2);
    EXPECT_NE(app.waitForNamed("desktop-sidebar-folder-9", 3s), nullptr)
        << "the held-over folder never opened: " << app.describeShown();
    app.keys({GDK_KEY_Escape});
    app.drop();
    EXPECT_EQ(app.queryValue("SELECT river_id FROM thoughts WHERE id = 31"), std::nullopt)
        << "a cancelled drag moved the note";
}

// The names the drawn list gives assistive technology for its rows, in order.
std::vector<std::string> listRowNames(GtkWidget* list) {
    std::vector<std::string> names;
    AtkObject* canvas = gtk_widget_get_accessible(list);
    const int count = canvas != nullptr ? atk_object_get_n_accessible_children(canvas) : 0;
    for (int i = 0; i < count; ++i) {
        AtkObject* row = atk_object_ref_accessible_child(canvas, i);
        if (row != nullptr) {
            const char* name = atk_object_get_name(row);
            names.emplace_back(name != nullptr ? name : "");
            g_object_unref(row);
        }
    }
    return names;
}

bool listShowsRow(GtkWidget* list, const std::string& part) {
    const auto names = listRowNames(list);
    return std::any_of(names.begin(), names.end(),
                       [&](const std::string& n) { return n.find(part) != std::string::npos; });
}

// Where the list of a window too narrow for the sidebar shows a folder's row: a click there
// opens that folder (its crumb shows); Home again after each click. -1 when no row does.
int folderRowOf(JourneyApp& app, GtkWidget* list, std::int64_t riverId) {
    const std::string crumb = "crumb-" + std::to_string(riverId);
    int found = -1;
    for (int y = 12; y < 300 && found < 0; y += 12) {
        app.clickAt(list, 120, y);
        if (app.waitFor([&] { return app.findNamed(crumb) != nullptr; }, 400ms)) {
            found = y + 5;  // the first hit lies within 12 px of the row's top
        }
        if (GtkWidget* home = app.findNamed("crumb-home")) {
            app.click(home);
            app.waitFor([&] { return app.findNamed("crumb-home") == nullptr; });
        }
    }
    return found;
}

// Where the list shows the note titled `title`, from `from` down: a click there opens it in
// the pane. A click that opened a folder goes Home again. -1 when no row does.
int noteRowOf(JourneyApp& app, GtkWidget* list, const std::string& title, int from) {
    for (int y = from; y < 400; y += 12) {
        if (showsOpenNote(app, title)) {
            closeAllTabs(app);
        }
        app.clickAt(list, 120, y);
        if (app.waitFor([&] { return showsOpenNote(app, title); }, 400ms)) {
            return y;
        }
        if (GtkWidget* home = app.findNamed("crumb-home")) {
            app.click(home);
            app.waitFor([&] { return app.findNamed("crumb-home") == nullptr; });
        }
    }
    return -1;
}

// The index of the first row of the list whose name holds `part`; -1 when none.
int listRowIndex(GtkWidget* canvas, const std::string& part) {
    const auto names = listRowNames(canvas);
    for (std::size_t i = 0; i < names.size(); ++i) {
        if (names[i].find(part) != std::string::npos) {
            return static_cast<int>(i);
        }
    }
    return -1;
}

GtkWidget* listCanvas(JourneyApp& app, GtkWidget* list) {
    return app.find(
        [&](GtkWidget* w) { return GTK_IS_DRAWING_AREA(w) && gtk_widget_is_ancestor(w, list); });
}

// A window too narrow for the sidebar lists the folders in the note list: one a carried note
// rests on opens, and the note then drops into it.
TEST(DragJourney, AFolderInTheListOpensUnderANoteHeldOverItAndTakesIt) {
    const std::string t = nowSeconds();
    JourneyOptions options;
    options.seedSql = {folderSeed(5, "Apples", "NULL", t), folderSeed(7, "Garden", "NULL", t),
                       folderSeed(9, "Herbs", "7", t), noteSeed(31, "Seed order", t)};
    JourneyApp app(options);
    ASSERT_TRUE(app.start()) << app.failure();
    gtk_window_resize(app.window(), 900, 800);
    GtkWidget* list = app.findNamed("home-note-list");
    // The rows are drawn on the list's canvas, whose accessible object lists them.
    GtkWidget* canvas = app.find(
        [&](GtkWidget* w) { return GTK_IS_DRAWING_AREA(w) && gtk_widget_is_ancestor(w, list); });
    ASSERT_NE(canvas, nullptr);
    ASSERT_TRUE(app.waitFor([&] {
        return app.findNamed("desktop-sidebar-folder-7") == nullptr &&
               listShowsRow(canvas, "Garden");
    })) << app.describeShown();
    ASSERT_FALSE(listShowsRow(canvas, "Herbs")) << "the folder starts open";
    const int garden = folderRowOf(app, list, 7);
    ASSERT_GE(garden, 0) << "no row of the list opens the folder";
    // Clear of the pin line a drag shows over the list's top.
    ASSERT_GT(garden, 44);
    // The note's row, below the folders: where a click opens it.
    int note = -1;
    for (int y = garden + 12; y < 300 && note < 0; y += 12) {
        app.clickAt(list, 120, y);
        if (app.waitFor([&] { return showsOpenNote(app, "Seed order"); }, 400ms)) {
            note = y;
        }
        if (GtkWidget* home = app.findNamed("crumb-home")) {
            app.click(home);
            app.waitFor([&] { return app.findNamed("crumb-home") == nullptr; });
        }
    }
    ASSERT_GE(note, 0) << "no row of the list opens the note";

    ASSERT_TRUE(app.lift(list, 120, note));
    app.carryTo(list, 120, garden);
    EXPECT_TRUE(app.waitFor([&] { return listShowsRow(canvas, "Herbs"); }, 3s))
        << "the held-over folder never opened";
    app.carryTo(list, 122, garden);
    app.drop();
    EXPECT_TRUE(app.waitFor(
        [&] { return app.queryValue("SELECT river_id FROM thoughts WHERE id = 31") == "7"; }, 5s))
        << "the note stayed where it was";
}

// The first start of the journey below: in a narrow window Garden's row is carried onto
// Kitchen's (Garden goes in), then Kitchen onto Garden, now inside it (refused), and Ctrl+Q.
void firstStartNestsAFolderInTheList(const std::filesystem::path& profile) {
    const std::string t = nowSeconds();
    JourneyOptions options;
    options.profile = profile;
    options.seedSql = {folderSeed(7, "Garden", "NULL", t), folderSeed(8, "Kitchen", "NULL", t),
                       folderSeed(9, "Herbs", "7", t)};
    JourneyApp app(options);
    ASSERT_TRUE(app.start()) << app.failure();
    gtk_window_resize(app.window(), 900, 800);
    GtkWidget* list = app.findNamed("home-note-list");
    GtkWidget* canvas = listCanvas(app, list);
    ASSERT_NE(canvas, nullptr);
    ASSERT_TRUE(app.waitFor([&] {
        return app.findNamed("desktop-sidebar-folder-7") == nullptr &&
               listShowsRow(canvas, "Kitchen");
    })) << app.describeShown();
    const int garden = folderRowOf(app, list, 7);
    const int kitchen = folderRowOf(app, list, 8);
    ASSERT_TRUE(garden >= 0 && kitchen >= 0) << "no row of the list opens each folder";

    ASSERT_TRUE(app.lift(list, 120, garden)) << "the folder's row cannot be picked up";
    app.carryTo(list, 120, kitchen);
    app.carryTo(list, 122, kitchen);
    app.drop();
    EXPECT_TRUE(app.waitFor(
        [&] { return app.queryValue("SELECT parent_river_id FROM rivers WHERE id = 7") == "8"; },
        5s))
        << "the folder stayed where it was";
    EXPECT_TRUE(app.waitFor([&] { return app.showsTextContaining("River moved to Kitchen"); }, 5s))
        << app.describeShown();
    // Kitchen opens to show it: Garden's row comes right under Kitchen's.
    ASSERT_TRUE(app.waitFor([&] {
        const int k = listRowIndex(canvas, "Kitchen");
        return k >= 0 && listRowIndex(canvas, "Garden") == k + 1;
    })) << testing::PrintToString(listRowNames(canvas));

    // Kitchen into Garden, its own sub-folder now: refused, nothing moves.
    const int inside = folderRowOf(app, list, 7);
    const int outer = folderRowOf(app, list, 8);
    ASSERT_TRUE(inside >= 0 && outer >= 0) << testing::PrintToString(listRowNames(canvas));
    ASSERT_TRUE(app.lift(list, 120, outer));
    app.carryTo(list, 120, inside);
    app.carryTo(list, 122, inside);
    app.drop();
    app.pump(500ms);  // a move taken would be written in this time
    EXPECT_EQ(app.queryValue("SELECT parent_river_id FROM rivers WHERE id = 8"), std::nullopt)
        << "a folder went into its own sub-folder";
    EXPECT_EQ(app.queryValue("SELECT parent_river_id FROM rivers WHERE id = 7"), "8");
    EXPECT_FALSE(app.showsTextContaining("River moved to Garden")) << app.describeShown();
    quitWithCtrlQ(app);
}

// In a window too narrow for the sidebar, a folder of the note list carried onto another goes in
// there; after a restart the wide window's sidebar and the narrow list both show it inside.
TEST(DragJourney, AFolderOfANarrowWindowsListGoesIntoAnotherAndStaysThereAfterARestart) {
    if (const char* first = g_getenv(kFirstStartProfile)) {
        firstStartNestsAFolderInTheList(first);
        return;
    }
    const TemporaryProfile temporary;
    ASSERT_FALSE(temporary.path.empty());
    ASSERT_TRUE(runFirstStart(temporary.path)) << "the first start failed (its output is above)";

    JourneyOptions options;
    options.profile = temporary.path;
    JourneyApp app(options);
    ASSERT_TRUE(app.start()) << app.failure();
    EXPECT_EQ(app.queryValue("SELECT parent_river_id FROM rivers WHERE id = 7"), "8");
    EXPECT_EQ(app.queryValue("SELECT parent_river_id FROM rivers WHERE id = 8"), std::nullopt);
    gtk_window_resize(app.window(), 1600, 900);
    ASSERT_NE(app.waitForNamed("desktop-sidebar-folder-8"), nullptr) << app.describeShown();
    EXPECT_EQ(app.findNamed("desktop-sidebar-folder-7"), nullptr)
        << "Garden is still a top-level folder";
    GtkWidget* expand = app.waitForText("Expand Kitchen");
    ASSERT_NE(expand, nullptr) << "Kitchen holds no folder: " << app.describeShown();
    app.click(expand);
    // The tree is built anew with Kitchen open: its rows are found again.
    GtkWidget* garden = app.waitForNamed("desktop-sidebar-folder-7");
    ASSERT_NE(garden, nullptr) << app.describeShown();
    GtkWidget* kitchen = app.findNamed("desktop-sidebar-folder-8");
    ASSERT_NE(kitchen, nullptr) << app.describeShown();
    int kx = 0, ky = 0, gx = 0, gy = 0;
    ASSERT_TRUE(
        gtk_widget_translate_coordinates(kitchen, GTK_WIDGET(app.window()), 0, 0, &kx, &ky));
    ASSERT_TRUE(gtk_widget_translate_coordinates(garden, GTK_WIDGET(app.window()), 0, 0, &gx, &gy));
    EXPECT_GT(gy, ky) << "Garden is not listed under Kitchen";
    saveScreenshot(app, "drag-folder-nested-1600");

    gtk_window_resize(app.window(), 900, 800);
    GtkWidget* list = app.findNamed("home-note-list");
    GtkWidget* canvas = listCanvas(app, list);
    ASSERT_NE(canvas, nullptr);
    EXPECT_TRUE(app.waitFor([&] {
        const int k = listRowIndex(canvas, "Kitchen");
        return app.findNamed("desktop-sidebar-folder-8") == nullptr && k >= 0 &&
               listRowIndex(canvas, "Garden") == k + 1;
    })) << testing::PrintToString(listRowNames(canvas));
    saveScreenshot(app, "drag-folder-nested-900");
}

// The sidebar builds its rows again as the shown folder changes: each step finds its row anew.
// Whether the named row shows that it takes what is carried over it.
bool lit(JourneyApp& app, const std::string& row) {
    GtkWidget* w = app.findNamed(row);
    return w != nullptr && (gtk_widget_get_state_flags(w) & GTK_STATE_FLAG_DROP_ACTIVE) != 0;
}

// Carries what is held onto the middle of the named sidebar row.
void carryOnto(JourneyApp& app, const std::string& row) {
    GtkWidget* w = app.waitForNamed(row);
    ASSERT_NE(w, nullptr) << app.describeShown();
    app.carryTo(w, width(w) / 2, height(w) / 2);
}

// A note carried over the sidebar row of the folder it lives in: the row does not light and
// does not take it; another folder's row does. A group of that folder's notes the same, then
// Home takes it.
TEST(DragJourney, ANoteCarriedOverItsOwnSidebarFolderLeavesItUnlitAndAnotherFolderTakesIt) {
    const std::string t = nowSeconds();
    JourneyOptions options;
    options.seedSql = {folderSeed(7, "Garden", "NULL", t),
                       folderSeed(8, "Kitchen", "NULL", t),
                       noteSeed(31, "Seed order", t),
                       noteSeed(32, "Compost plan", t),
                       noteSeed(33, "Bean rows", t),
                       "UPDATE thoughts SET river_id = 7 WHERE id IN (31, 32, 33)"};
    JourneyApp app(options);
    ASSERT_TRUE(app.start()) << app.failure();
    gtk_window_resize(app.window(), 1600, 900);
    const std::string garden = "desktop-sidebar-folder-7";
    const std::string kitchen = "desktop-sidebar-folder-8";
    const std::string home = "desktop-sidebar-home";
    ASSERT_NE(app.waitForNamed(garden), nullptr) << app.describeShown();
    app.click(app.findNamed(garden));
    GtkWidget* list = app.findNamed("home-note-list");
    ASSERT_TRUE(closeAllTabs(app)) << app.describeShown();
    auto rows = rowsOfNotes(app, list, {"Seed order", "Compost plan", "Bean rows"});
    ASSERT_EQ(rows.size(), 3u) << "the folder's notes are not listed";

    ASSERT_TRUE(app.lift(list, 120, rows.at("Seed order")));
    ASSERT_NO_FATAL_FAILURE(carryOnto(app, garden));
    app.awaitDropAnswer();
    EXPECT_FALSE(app.waitFor([&] { return lit(app, garden); }, 1s))
        << "the note's own folder lit up under it";
    ASSERT_NO_FATAL_FAILURE(carryOnto(app, kitchen));
    EXPECT_TRUE(app.waitFor([&] { return lit(app, kitchen); }, 3s))
        << "another folder did not light";
    app.drop();
    EXPECT_TRUE(app.waitFor(
        [&] { return app.queryValue("SELECT river_id FROM thoughts WHERE id = 31") == "8"; }, 5s))
        << "the note stayed where it was";
    EXPECT_TRUE(app.waitFor([&] { return app.showsTextContaining("Thought moved to"); }, 5s))
        << app.describeShown();

    // The two left, chosen together and carried from one of them.
    ASSERT_TRUE(closeAllTabs(app)) << app.describeShown();
    rows = rowsOfNotes(app, list, {"Compost plan", "Bean rows"});
    ASSERT_EQ(rows.size(), 2u) << "the notes left in the folder are not listed";
    app.clickAt(list, 120, rows.at("Compost plan"));
    ASSERT_TRUE(app.waitFor([&] { return showsOpenNote(app, "Compost plan"); }, 3s));
    clickWith(app, GDK_KEY_Control_L, list, 120, rows.at("Bean rows"));
    ASSERT_TRUE(app.lift(list, 120, rows.at("Bean rows")));
    ASSERT_NO_FATAL_FAILURE(carryOnto(app, garden));
    app.awaitDropAnswer();
    EXPECT_FALSE(app.waitFor([&] { return lit(app, garden); }, 1s))
        << "the group's own folder lit up under it";
    app.drop();
    app.pump(500ms);  // a drop taken would move them in this time
    EXPECT_EQ(app.queryValue("SELECT COUNT(*) FROM thoughts WHERE river_id = 7"), "2");

    ASSERT_TRUE(app.lift(list, 120, rows.at("Bean rows")));
    ASSERT_NO_FATAL_FAILURE(carryOnto(app, home));
    EXPECT_TRUE(app.waitFor([&] { return lit(app, home); }, 3s)) << "Home did not light";
    app.drop();
    EXPECT_TRUE(app.waitFor(
        [&] {
            return app.queryValue(
                       "SELECT COUNT(*) FROM thoughts WHERE id IN (32, 33) AND "
                       "river_id IS NULL") == "2";
        },
        5s))
        << "the group did not go to Home";
    EXPECT_TRUE(app.waitFor([&] { return app.showsTextContaining("2 notes moved to"); }, 5s))
        << app.describeShown();
}

std::string themeSuffix() {
    const char* theme = g_getenv("GTK_THEME");
    return theme != nullptr && std::string(theme).find("dark") != std::string::npos ? "dark"
                                                                                    : "light";
}

// What carrying looks like: a note over its own sidebar folder (unlit) and another (lit) at 1600
// px; a folder row of the narrow list carried over another (its card under the pointer, the row
// faded in its place, the target lit) at 900; a folder's view with its sub-folders listed at 500.
void walkTheDrags() {
    const std::string t = nowSeconds();
    JourneyOptions options;
    options.seedSql = {folderSeed(5, "Apples", "NULL", t),
                       folderSeed(7, "Garden", "NULL", t),
                       folderSeed(8, "Kitchen", "NULL", t),
                       folderSeed(9, "Herbs", "7", t),
                       folderSeed(10, "Beds", "7", t),
                       noteSeed(31, "Seed order", t),
                       "UPDATE thoughts SET river_id = 7 WHERE id = 31"};
    JourneyApp app(options);
    ASSERT_TRUE(app.start()) << app.failure();
    const std::string theme = themeSuffix();
    gtk_window_resize(app.window(), 1600, 900);
    ASSERT_TRUE(app.waitFor([&] { return width(GTK_WIDGET(app.window())) == 1600; }));
    ASSERT_NE(app.waitForNamed("desktop-sidebar-folder-7"), nullptr) << app.describeShown();
    app.click(app.findNamed("desktop-sidebar-folder-7"));
    GtkWidget* list = app.findNamed("home-note-list");
    ASSERT_TRUE(closeAllTabs(app)) << app.describeShown();
    const auto rows = rowsOfNotes(app, list, {"Seed order"});
    ASSERT_TRUE(rows.contains("Seed order")) << app.describeShown();
    ASSERT_TRUE(app.lift(list, 120, rows.at("Seed order")));
    ASSERT_NO_FATAL_FAILURE(carryOnto(app, "desktop-sidebar-folder-7"));
    EXPECT_FALSE(app.waitFor([&] { return lit(app, "desktop-sidebar-folder-7"); }, 1s));
    saveScreenshot(app, "drag-note-own-folder-1600-" + theme);
    ASSERT_NO_FATAL_FAILURE(carryOnto(app, "desktop-sidebar-folder-8"));
    EXPECT_TRUE(app.waitFor([&] { return lit(app, "desktop-sidebar-folder-8"); }, 3s));
    saveScreenshot(app, "drag-note-other-folder-1600-" + theme);
    app.keys({GDK_KEY_Escape});
    app.drop();
    EXPECT_EQ(app.queryValue("SELECT river_id FROM thoughts WHERE id = 31"), "7");

    app.click(app.waitForNamed("desktop-sidebar-home"));
    gtk_window_resize(app.window(), 900, 800);
    list = app.findNamed("home-note-list");
    GtkWidget* canvas = listCanvas(app, list);
    ASSERT_TRUE(app.waitFor([&] {
        return app.findNamed("desktop-sidebar-folder-7") == nullptr &&
               listShowsRow(canvas, "Kitchen");
    })) << app.describeShown();
    const int kitchen = folderRowOf(app, list, 8);
    const int apples = folderRowOf(app, list, 5);
    ASSERT_TRUE(kitchen >= 0 && apples >= 0);
    ASSERT_TRUE(app.lift(list, 120, kitchen));
    app.carryTo(list, 160, apples);
    app.awaitDropAnswer();
    saveScreenshot(app, "drag-folder-in-list-900-" + theme);
    app.keys({GDK_KEY_Escape});
    app.drop();
    EXPECT_EQ(app.queryValue("SELECT parent_river_id FROM rivers WHERE id = 8"), std::nullopt)
        << "a cancelled drag moved the folder";

    gtk_window_resize(app.window(), 1600, 900);
    ASSERT_NE(app.waitForNamed("desktop-sidebar-folder-7"), nullptr) << app.describeShown();
    app.click(app.findNamed("desktop-sidebar-folder-7"));
    gtk_window_resize(app.window(), 500, 900);
    ASSERT_TRUE(app.waitFor([&] {
        GtkWidget* shown = app.findNamed("home-note-list");
        GtkWidget* drawn = shown != nullptr ? listCanvas(app, shown) : nullptr;
        return drawn != nullptr && width(GTK_WIDGET(app.window())) == 500 &&
               listShowsRow(drawn, "Herbs") && listShowsRow(drawn, "Seed order");
    })) << app.describeShown();
    saveScreenshot(app, "drag-folder-view-500-" + theme);
}

TEST(DragJourney, CarriedNotesAndFoldersInTheLightTheme) {
    walkTheDrags();
}

TEST(DragJourney, CarriedNotesAndFoldersInTheDarkTheme) {
    setenv("GTK_THEME", "Adwaita:dark", 1);
    walkTheDrags();
}

// In a narrow window's list a group whose notes live in different places, carried onto the
// folder one of them is in already: the folder takes it, and the other note goes in.
TEST(DragJourney, AGroupCarriedOntoAFolderOfTheListThatHoldsOneOfItsNotesTakesTheOther) {
    const std::string t = nowSeconds();
    JourneyOptions options;
    // Apples first puts Garden's row below the pin line a note drag shows over the list's top.
    options.seedSql = {folderSeed(5, "Apples", "NULL", t), folderSeed(7, "Garden", "NULL", t),
                       noteSeed(31, "Seed order", t),
                       noteSeed(41, "Shed roof", nowSeconds(std::chrono::seconds(-60))),
                       "UPDATE thoughts SET river_id = 7 WHERE id = 31"};
    JourneyApp app(options);
    ASSERT_TRUE(app.start()) << app.failure();
    gtk_window_resize(app.window(), 900, 800);
    GtkWidget* list = app.findNamed("home-note-list");
    GtkWidget* canvas = listCanvas(app, list);
    ASSERT_NE(canvas, nullptr);
    ASSERT_TRUE(app.waitFor([&] {
        return app.findNamed("desktop-sidebar-folder-7") == nullptr &&
               listShowsRow(canvas, "Garden");
    })) << app.describeShown();
    const int garden = folderRowOf(app, list, 7);
    ASSERT_GE(garden, 44) << "no row of the list opens the folder, clear of the pin line";
    // Garden opened by its triangle: its note is listed under it, the Home note below.
    app.clickAt(list, 14, garden);
    ASSERT_TRUE(app.waitFor([&] { return listShowsRow(canvas, "Seed order"); }))
        << testing::PrintToString(listRowNames(canvas));
    const int seed = noteRowOf(app, list, "Seed order", garden + 12);
    ASSERT_GE(seed, 0) << testing::PrintToString(listRowNames(canvas));
    const int shed = noteRowOf(app, list, "Shed roof", seed + 12);
    ASSERT_GE(shed, 0) << testing::PrintToString(listRowNames(canvas));
    // Shed roof open (the click before), then Seed order chosen with it.
    clickWith(app, GDK_KEY_Control_L, list, 120, seed);

    ASSERT_TRUE(app.lift(list, 120, seed));
    app.carryTo(list, 120, garden);
    app.carryTo(list, 122, garden);
    app.drop();
    EXPECT_TRUE(app.waitFor(
        [&] { return app.queryValue("SELECT river_id FROM thoughts WHERE id = 41") == "7"; }, 5s))
        << "the note from Home did not go into the folder";
    EXPECT_EQ(app.queryValue("SELECT river_id FROM thoughts WHERE id = 31"), "7");
    EXPECT_TRUE(app.waitFor([&] { return app.showsTextContaining("1 note moved to"); }, 5s))
        << app.describeShown();
    // Both listed under the open folder now, none at Home.
    EXPECT_TRUE(app.waitFor([&] {
        const auto names = listRowNames(canvas);
        const int g = listRowIndex(canvas, "Garden");
        const int seed = listRowIndex(canvas, "Seed order");
        const int shed = listRowIndex(canvas, "Shed roof");
        return g >= 0 && seed > g && shed > g &&
               std::count_if(names.begin(), names.end(), [](const std::string& n) {
                   return n.find("Shed roof") != std::string::npos;
               }) == 1;
    })) << testing::PrintToString(listRowNames(canvas));
}

// Drags `file` from the other program's window onto (x, y) of `target` and lets go there.
void dragFileOnto(JourneyApp& app, const std::filesystem::path& file, GtkWidget* target, int tx,
                  int ty) {
    FileDragSource source(file.string());
    ASSERT_TRUE(source.failure().empty()) << source.failure();
    std::string at;
    ASSERT_TRUE(app.waitFor([&] { return source.said("at ", &at); }, 20s))
        << "the other program never showed its window";
    int x = 0, y = 0, w = 0, h = 0;
    ASSERT_EQ(std::sscanf(at.c_str(), "%d %d %d %d", &x, &y, &w, &h), 4) << at;
    const auto onto = JourneyApp::screenPoint(target, tx, ty);
    ASSERT_FALSE(onto.first >= x && onto.first < x + w && onto.second >= y && onto.second < y + h)
        << "the other program's window covers the target";

    app.carryToScreen(x + w / 2, y + h / 2);
    app.press();
    for (int step = 1; step <= 12 && !source.said("lifted"); ++step) {
        app.carryToScreen(x + w / 2 - step * 4, y + h / 2);
    }
    ASSERT_TRUE(app.waitFor([&] { return source.said("lifted"); }, 3s))
        << "the other program's drag never began";
    app.carryToScreen(onto.first, onto.second);
    app.carryToScreen(onto.first + 2, onto.second);
    app.pump(200ms);  // the target answers the position before the drop
    app.drop();
    EXPECT_TRUE(app.waitFor([&] { return source.said("ended"); }, 5s))
        << "the other program's drag never ended";
}

TEST(DragJourney, AFileDraggedFromAnotherProgramOntoTheListBecomesANote) {
    JourneyApp app;
    ASSERT_TRUE(app.start()) << app.failure();
    const std::filesystem::path file = app.profile() / "seed-catalogue.txt";
    std::ofstream(file) << "Tomatoes, beans and chard.\n";
    GtkWidget* list = app.findNamed("home-note-list");

    ASSERT_NO_FATAL_FAILURE(dragFileOnto(app, file, list, width(list) / 2, height(list) / 2));
    EXPECT_TRUE(app.waitFor(
        [&] {
            return app.queryValue(
                       "SELECT COUNT(*) FROM thoughts WHERE deleted = 0 AND title LIKE "
                       "'%catalogue%'") == "1";
        },
        10s))
        << "no note came of the file";
}

// The body of the note open in the workspace: its largest text view on screen.
GtkWidget* openNoteBody(JourneyApp& app) {
    GtkWidget* workspace = app.findNamed("editor-workspace");
    GtkWidget* body = nullptr;
    for (GtkWidget* w : app.findAll([&](GtkWidget* w) {
             return GTK_IS_TEXT_VIEW(w) && gtk_widget_is_drawable(w) &&
                    gtk_widget_is_ancestor(w, workspace);
         })) {
        if (body == nullptr || width(w) * height(w) > width(body) * height(body)) {
            body = w;
        }
    }
    return body;
}

TEST(DragJourney, AFileDraggedFromAnotherProgramOntoAnOpenNoteIsAttached) {
    const std::string t = nowSeconds();
    JourneyOptions options;
    options.seedSql = {noteSeed(31, "Seed order", t)};
    JourneyApp app(options);
    ASSERT_TRUE(app.start()) << app.failure();
    const std::filesystem::path file = app.profile() / "seed-catalogue.txt";
    std::ofstream(file) << "Tomatoes, beans and chard.\n";
    GtkWidget* list = app.findNamed("home-note-list");
    const auto rows = rowsOfNotes(app, list, {"Seed order"});
    ASSERT_TRUE(rows.contains("Seed order")) << "no row of the list opens the note";
    GtkWidget* body = nullptr;
    ASSERT_TRUE(app.waitFor([&] { return (body = openNoteBody(app)) != nullptr; }, 5s))
        << app.describeShown();

    ASSERT_NO_FATAL_FAILURE(dragFileOnto(app, file, body, width(body) / 2, height(body) / 2));
    const std::string attached =
        "SELECT COUNT(*) FROM thoughts WHERE id = 31 AND body_json LIKE '%seed-catalogue%'";
    EXPECT_TRUE(app.waitFor([&] { return app.queryValue(attached) == "1"; }, 10s))
        << "the note holds no block of the file: "
        << app.queryValue("SELECT body_json FROM thoughts WHERE id = 31").value_or("(none)");
    EXPECT_EQ(app.queryValue("SELECT COUNT(*) FROM thoughts WHERE deleted = 0"), "1")
        << "the file became a note of its own";
}

}  // namespace
}  // namespace kestrova::journeys
