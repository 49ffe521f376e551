#include "engine/view.h"
#include "support/test_paths.h"

#include <gmodule.h>
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <nlohmann/json.hpp>
#include <string>
#include <thread>
#include <vector>

#include "engine/test_main_loop.h"

// Resolves to the definition in a library this program links, which returns "program".
extern "C" const char* kestrova_standin_binding();

namespace {

using kestrova::testing::gtkAvailable;
using kestrova::testing::runMainLoopFor;
using kestrova::testing::runMainLoopUntil;
using nlohmann::json;
namespace fs = std::filesystem;

// Filled by the handlers addView connects. drawsWithContentAtFirstFrame is a snapshot of
// drawsWithContent taken when "first-frame" arrives: -1 means the signal never came, and 0 that it
// came before any draw with the application's widget in place.
struct Counters {
    int firstFrames = 0;
    int drawsWithContent = 0;
    int drawsWithContentAtFirstFrame = -1;
};

// Gives each test a scratch directory, a report path, a warning collector and a window that is not
// yet shown. Signal handlers and the log handler hold pointers into the fixture, so TearDown
// destroys the window and removes the log handler while the members still exist.
class EngineViewTest : public ::testing::Test {
  protected:
    void SetUp() override {
        if (!gtkAvailable())
            GTEST_SKIP() << "no display";
        // The process id and test name keep runs that happen side by side out of each other's
        // directory.
        dir_ = fs::temp_directory_path() /
               ("kestrova-view-" + std::to_string(getpid()) + "-" +
                ::testing::UnitTest::GetInstance()->current_test_info()->name());
        fs::create_directories(dir_);
        reportPath_ = dir_ / "report.json";
        g_setenv("KESTROVA_STANDIN_REPORT", reportPath_.c_str(), TRUE);
        logHandler_ =
            g_log_set_handler("kestrova-engine", G_LOG_LEVEL_WARNING, collectWarning, &warnings_);
        window_ = gtk_window_new(GTK_WINDOW_TOPLEVEL);
        gtk_window_set_default_size(GTK_WINDOW(window_), 320, 200);
    }

    void TearDown() override {
        // TearDown also runs after SetUp has skipped, when there is no window and no log handler.
        // The window goes first, so that warnings raised by its destruction still reach the
        // collector.
        if (window_ != nullptr)
            gtk_widget_destroy(window_);
        if (logHandler_ != 0)
            g_log_remove_handler("kestrova-engine", logHandler_);
        g_unsetenv("KESTROVA_STANDIN_REPORT");
        // With an error code, remove_all reports a failure there instead of throwing.
        std::error_code ignored;
        fs::remove_all(dir_, ignored);
    }

    static void collectWarning(const gchar*, GLogLevelFlags, const gchar* message, gpointer data) {
        static_cast<std::vector<std::string>*>(data)->push_back(message);
    }

    // A view inside the (hidden) window, loading `library` with `args`.
    KestrovaView* addView(const std::string& library, std::vector<const char*> args = {}) {
        g_autoptr(KestrovaProject) project = kestrova_project_new();
        kestrova_project_set_app_library_path(project, library.c_str());
        // The null ends the vector as GLib's string arrays require. args is taken by value, so the
        // caller's vector does not grow.
        args.push_back(nullptr);
        kestrova_project_set_entrypoint_arguments(project, const_cast<char**>(args.data()));
        KestrovaView* view = kestrova_view_new(project);
        gtk_widget_show(GTK_WIDGET(view));
        gtk_container_add(GTK_CONTAINER(window_), GTK_WIDGET(view));
        // The plus sign turns the captureless lambda into a plain function pointer, which
        // G_CALLBACK can cast.
        g_signal_connect(view, "first-frame", G_CALLBACK(+[](KestrovaView*, gpointer data) {
                             auto* c = static_cast<Counters*>(data);
                             ++c->firstFrames;
                             c->drawsWithContentAtFirstFrame = c->drawsWithContent;
                         }),
                         &counters_);
        // Connected after, so a draw is counted once the view's own draw handling has run.
        // Returning FALSE lets the emission go on.
        g_signal_connect_after(view, "draw", G_CALLBACK(+[](GtkWidget* w, cairo_t*, gpointer data) {
                                   if (gtk_bin_get_child(GTK_BIN(w)) != nullptr) {
                                       ++static_cast<Counters*>(data)->drawsWithContent;
                                   }
                                   return FALSE;
                               }),
                               &counters_);
        return view;
    }

    // Exceptions are switched off, so a missing or malformed file gives a discarded value. Tests
    // check is_discarded() before they index into it.
    json report() const {
        std::ifstream in(reportPath_);
        return json::parse(in, nullptr, false);
    }

    bool waitForFirstFrame() {
        return runMainLoopUntil([&] { return counters_.firstFrames > 0; });
    }

    fs::path dir_;
    fs::path reportPath_;
    guint logHandler_ = 0;
    std::vector<std::string> warnings_;
    GtkWidget* window_ = nullptr;
    Counters counters_;
};

const std::string kStandin = KESTROVA_APP_STANDIN;
#if defined(__SANITIZE_ADDRESS__)
constexpr bool kSanitizerBuild = true;
#else
constexpr bool kSanitizerBuild = false;
#endif

TEST_F(EngineViewTest, ShownViewEmitsFirstFrameOnceAfterDrawingTheApplication) {
    KestrovaView* view = addView(kStandin);
    gtk_widget_show(window_);
    ASSERT_TRUE(waitForFirstFrame());
    // At least one draw with the application's widget in place had finished when the signal came.
    EXPECT_GE(counters_.drawsWithContentAtFirstFrame, 1);
    EXPECT_TRUE(kestrova_view_has_first_frame(view));
    GtkWidget* root = gtk_bin_get_child(GTK_BIN(view));
    ASSERT_NE(root, nullptr);
    EXPECT_STREQ(gtk_widget_get_name(root), "kestrova-standin-root");

    // Later frames, a resize included, never announce a first frame again.
    const int draws = counters_.drawsWithContent;
    gtk_window_resize(GTK_WINDOW(window_), 400, 260);
    // Five forced redraws over some 200 ms, each of which could wrongly announce a first frame.
    for (int i = 0; i < 5; ++i) {
        gtk_widget_queue_draw(GTK_WIDGET(view));
        runMainLoopFor(std::chrono::milliseconds(40));
    }
    // Proves that later draws did happen; without them the unchanged firstFrames count would show
    // nothing.
    EXPECT_GT(counters_.drawsWithContent, draws);
    EXPECT_EQ(counters_.firstFrames, 1);
    EXPECT_TRUE(warnings_.empty());
}

TEST_F(EngineViewTest, AShownWindowPaintsBeforeTheApplicationStartsAndStartsItOnce) {
    // The launcher's order: the window shows first, empty, and the application loads after.
    struct Start {
        int emptyDraws = 0;
        int starts = 0;
        // This value and contentAtStart's true both fail the checks below, so they cannot pass
        // unless "starting" has run and overwritten them.
        int emptyDrawsAtStart = -1;
        bool contentAtStart = true;
    } start;
    KestrovaView* view = addView(kStandin);
    g_signal_connect_after(view, "draw", G_CALLBACK(+[](GtkWidget* w, cairo_t*, gpointer data) {
                               if (gtk_bin_get_child(GTK_BIN(w)) == nullptr)
                                   ++static_cast<Start*>(data)->emptyDraws;
                               return FALSE;
                           }),
                           &start);
    g_signal_connect(view, "starting", G_CALLBACK(+[](KestrovaView* v, gpointer data) {
                         auto* s = static_cast<Start*>(data);
                         ++s->starts;
                         s->emptyDrawsAtStart = s->emptyDraws;
                         s->contentAtStart = gtk_bin_get_child(GTK_BIN(v)) != nullptr;
                     }),
                     &start);
    gtk_widget_show(window_);
    // The application writes the report, and the loop has not run since the window was shown.
    EXPECT_FALSE(fs::exists(reportPath_)) << "the application started inside show";
    ASSERT_TRUE(waitForFirstFrame());
    EXPECT_EQ(start.starts, 1);
    EXPECT_GE(start.emptyDrawsAtStart, 1);
    EXPECT_FALSE(start.contentAtStart);
    json r = report();
    ASSERT_FALSE(r.is_discarded());
    EXPECT_TRUE(r["windowMappedAtEntry"].get<bool>());
    // Leaves time for a second start or first frame to show up.
    runMainLoopFor(std::chrono::milliseconds(100));
    EXPECT_EQ(start.starts, 1);
    EXPECT_EQ(counters_.firstFrames, 1);
}

TEST_F(EngineViewTest, ALibraryOpeningAModuleAsItLoadsStartsWhileTheMainThreadOpensOne) {
    // The library loads on a thread while the main thread goes on, and the main thread opens a
    // module just as the library's constructor does (GTK does for every template it builds).
    // Taken in opposite orders, the loader's lock and GModule's would each wait for the other.
    const fs::path gate = dir_ / "gate";
    // The library's constructor polls for this file, up to 1000 times at 5 ms, about five seconds.
    g_setenv("KESTROVA_STANDIN_CTOR_GATE", gate.c_str(), TRUE);
    std::atomic<bool> finished{false};
    // A main thread stuck on a lock never gets back to the loop's deadline check, so only another
    // thread can end the test. It waits 300 times 100 ms, about thirty seconds, well beyond the
    // ten of waitForFirstFrame.
    std::thread watchdog([&finished] {
        for (int i = 0; i < 300 && !finished; ++i)
            std::this_thread::sleep_for(std::chrono::milliseconds(100));
        if (!finished) {
            std::fputs("the main thread and the library's loading wait for each other\n", stderr);
            std::abort();
        }
    });
    KestrovaView* view = addView(KESTROVA_TEST_PATH(KESTROVA_APP_MODULE_STANDIN));
    g_signal_connect(view, "starting", G_CALLBACK(+[](KestrovaView*, gpointer data) {
                         // The temporary stream is closed at the end of this statement, so the
                         // file exists before the module is opened. The constructor, released by
                         // it, opens its own module at about the same time.
                         std::ofstream(*static_cast<const fs::path*>(data)) << "open";
                         // What GtkBuilder does to find a type or a handler by name.
                         if (GModule* self = g_module_open(nullptr, G_MODULE_BIND_LAZY)) {
                             gpointer symbol = nullptr;
                             g_module_symbol(self, "gtk_widget_get_type", &symbol);
                             g_module_close(self);
                         }
                     }),
                     const_cast<fs::path*>(&gate));
    gtk_widget_show(window_);
    const bool started = waitForFirstFrame();
    // Set before the join, which would otherwise last until the watchdog aborts the process.
    finished = true;
    // Must come before the ASSERT below: leaving the test with a joinable std::thread would call
    // std::terminate.
    watchdog.join();
    g_unsetenv("KESTROVA_STANDIN_CTOR_GATE");
    ASSERT_TRUE(started);
    EXPECT_FALSE(report().is_discarded());
    EXPECT_TRUE(warnings_.empty());
}

TEST_F(EngineViewTest, TheApplicationLibraryBindsToItsOwnLibrariesFirst) {
    // The program's own libraries define the function too, and its calls reach their definition.
    ASSERT_STREQ(kestrova_standin_binding(), "program");
    addView(KESTROVA_TEST_PATH(KESTROVA_APP_BINDING_STANDIN));
    gtk_widget_show(window_);
    ASSERT_TRUE(waitForFirstFrame());
    json r = report();
    ASSERT_FALSE(r.is_discarded());
    // Where something must keep interposing (the sanitizers' allocator, a preloaded library),
    // binding stays global.
    const char* preload = g_getenv("LD_PRELOAD");
    // An LD_PRELOAD that is set but empty counts as unset. With global binding the application's
    // call reaches the definition this program links, otherwise the one that only the application
    // links.
    const bool global = kSanitizerBuild || (preload != nullptr && *preload != '\0');
    EXPECT_EQ(r["binding"], global ? "program" : "own");
    EXPECT_TRUE(warnings_.empty());
}

TEST_F(EngineViewTest, AWindowDestroyedBeforeItsFirstPaintNeverStartsTheApplication) {
    KestrovaView* view = addView(kStandin);
    int starts = 0;
    g_signal_connect(view, "starting",
                     G_CALLBACK(+[](KestrovaView*, gpointer data) { ++*static_cast<int*>(data); }),
                     &starts);
    gtk_widget_show(window_);
    // No loop iteration lies between show and destroy, so the window never gets to paint.
    gtk_widget_destroy(window_);
    // Keeps TearDown from destroying the window a second time.
    window_ = nullptr;
    // Past the time after which a shown window that never painted starts anyway.
    runMainLoopFor(std::chrono::milliseconds(700));
    EXPECT_EQ(starts, 0);
    EXPECT_FALSE(fs::exists(reportPath_));
}

TEST_F(EngineViewTest, TabLeavesTheViewForTheApplicationsWidgets) {
    KestrovaView* view = addView(kStandin);
    gtk_widget_show(window_);
    ASSERT_TRUE(waitForFirstFrame());
    GtkWidget* root = gtk_bin_get_child(GTK_BIN(view));
    ASSERT_NE(root, nullptr);
    gtk_widget_set_can_focus(root, TRUE);
    gtk_widget_grab_focus(GTK_WIDGET(view));  // as the launcher does
    for (GtkDirectionType direction : {GTK_DIR_TAB_FORWARD, GTK_DIR_TAB_BACKWARD}) {
        // Focus starts from the view for each direction; after the first pass it would still be on
        // root.
        gtk_widget_grab_focus(GTK_WIDGET(view));
        // Moves the focus within the window as a Tab or Shift+Tab key press would.
        EXPECT_TRUE(gtk_widget_child_focus(window_, direction));
        EXPECT_EQ(gtk_window_get_focus(GTK_WINDOW(window_)), root) << direction;
    }
}

TEST_F(EngineViewTest, HiddenWindowGetsItsFirstFrameBeforeItIsShown) {
    // The launcher's order: realize the view in a window that stays hidden until the first frame.
    KestrovaView* view = addView(kStandin);
    // Realizing a widget also realizes its parents, so the window gets its resources without being
    // shown or mapped.
    gtk_widget_realize(GTK_WIDGET(view));
    ASSERT_TRUE(waitForFirstFrame());
    EXPECT_FALSE(gtk_widget_get_visible(window_));
    EXPECT_FALSE(gtk_widget_get_mapped(window_));
    EXPECT_NE(gtk_bin_get_child(GTK_BIN(view)), nullptr);
    runMainLoopFor(std::chrono::milliseconds(100));
    EXPECT_EQ(counters_.firstFrames, 1);
}

TEST_F(EngineViewTest, EntryPointGetsTheArgumentsAndRunsAfterRealizeReturns) {
    std::vector<std::string> original = {"--foo", "-x", "", "two words", "ünïcode"};
    std::vector<const char*> args;
    // Borrows pointers into original, which must stay unchanged until addView has handed them to
    // the project.
    for (auto& a : original)
        args.push_back(a.c_str());
    KestrovaView* view = addView(kStandin, args);
    // The project copied the vector: changing the caller's strings afterwards changes nothing.
    original[0][2] = 'X';

    // The loop does not run before the plug-in below is registered, so its presence in the report
    // shows that realize returned before the entry point was called.
    gtk_widget_realize(GTK_WIDGET(view));
    // Plug-ins registered right after realize are there when the application starts.
    kestrova_view_get_registry(view)->registrarForPlugin("late_plugin");
    ASSERT_TRUE(waitForFirstFrame());

    json r = report();
    ASSERT_FALSE(r.is_discarded());
    // The first argument is still "--foo", although the caller's string now reads "--Xoo".
    const json expected = {"--foo", "-x", "", "two words", "ünïcode"};
    EXPECT_EQ(r["argv"], expected);
    EXPECT_EQ(r["handleArguments"], expected);
    EXPECT_TRUE(r["argvTerminated"].get<bool>());
    EXPECT_EQ(r["pluginsAtEntry"], json({"late_plugin"}));
    EXPECT_TRUE(r["windowAtEntry"].get<bool>());
}

TEST_F(EngineViewTest, EntryPointWithoutArgumentsGetsAnEmptyVector) {
    KestrovaView* view = addView(kStandin);
    gtk_widget_realize(GTK_WIDGET(view));
    ASSERT_TRUE(waitForFirstFrame());
    json r = report();
    ASSERT_FALSE(r.is_discarded());
    // An empty array rather than null: addView passed a vector that holds nothing but its
    // terminator.
    EXPECT_EQ(r["argv"], json::array());
    EXPECT_TRUE(r["argvTerminated"].get<bool>());
}

// Both failures must still lead to a first frame, or a launcher that waits for it would keep its
// window hidden. Each also has to give exactly one warning, which names the missing file or the
// missing entry point.
TEST_F(EngineViewTest, MissingLibraryOrEntryPointLeavesAnEmptyViewThatStillShows) {
    struct Case {
        std::string library;
        std::string warningMentions;
    };
    const std::vector<Case> cases = {
        {(dir_ / "no-such-library.so").string(), "no-such-library.so"},
        // A real library that is not an application: it has no entry point.
        {std::string(KESTROVA_BUNDLE_DIR) + "/lib/libChunkRelay.so", "kestrova_entry"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.library);
        warnings_.clear();
        // A count left from the previous case would make waitForFirstFrame return at once.
        counters_ = {};
        // A GtkWindow holds a single child, so the previous view has to go before addView adds the
        // next.
        if (GtkWidget* old = gtk_bin_get_child(GTK_BIN(window_)))
            gtk_widget_destroy(old);
        KestrovaView* view = addView(c.library);
        gtk_widget_realize(GTK_WIDGET(view));
        ASSERT_TRUE(waitForFirstFrame());
        EXPECT_EQ(gtk_bin_get_child(GTK_BIN(view)), nullptr);
        ASSERT_EQ(warnings_.size(), 1u);
        EXPECT_NE(warnings_[0].find(c.warningMentions), std::string::npos) << warnings_[0];
    }
}

TEST_F(EngineViewTest, PaintsItsBackgroundColour) {
    // The library does not exist, so the view stays without a child and nothing covers its
    // background.
    KestrovaView* view = addView((dir_ / "absent.so").string());
    GdkRGBA red;
    gdk_rgba_parse(&red, "#ff0000");
    kestrova_view_set_background_color(view, &red);
    GdkRGBA stored;
    kestrova_view_get_background_color(view, &stored);
    EXPECT_TRUE(gdk_rgba_equal(&stored, &red));

    gtk_widget_show(window_);
    ASSERT_TRUE(waitForFirstFrame());
    const int w = gtk_widget_get_allocated_width(GTK_WIDGET(view));
    const int h = gtk_widget_get_allocated_height(GTK_WIDGET(view));
    ASSERT_GT(w, 0);
    cairo_surface_t* surface = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, w, h);
    cairo_t* cr = cairo_create(surface);
    // Draws into memory, so the check does not depend on what the screen shows.
    gtk_widget_draw(GTK_WIDGET(view), cr);
    cairo_destroy(cr);
    // Cairo requires a flush before the surface's memory is read directly.
    cairo_surface_flush(surface);
    // Picks the centre pixel. Rows are stepped by the stride, since they may be padded, and
    // columns by four bytes. For 320 by 200 with a stride of 1280, that is 100 * 1280 + 160 * 4 =
    // 128640 bytes in.
    const auto* pixel = reinterpret_cast<const uint32_t*>(
        cairo_image_surface_get_data(surface) + (h / 2) * cairo_image_surface_get_stride(surface) +
        (w / 2) * 4);
    // ARGB32 pixels are native-endian 32-bit values with alpha in the top byte, then red, green
    // and blue, so opaque red reads FF, FF, 00, 00 on any byte order.
    EXPECT_EQ(*pixel, 0xFFFF0000u);
    cairo_surface_destroy(surface);
}

}  // namespace
