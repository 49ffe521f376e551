// The main window's remembered geometry: the stored text, keeping it on screen, and a real
// window that closes and is made again.
#include "window_geometry.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <optional>
#include <string>

namespace kestrova::launcher {
namespace {

namespace fs = std::filesystem;

// Unusable text must give nullopt, not a default geometry, so that a caller can tell "nothing
// stored" from a stored size.
TEST(WindowGeometry, StoredTextReadsBackOrIsRefused) {
    struct Case {
        const char* text;
        std::optional<WindowGeometry> expected;
    };
    // The initializers run x, y, hasPosition, width, height, maximized. Small sizes are raised to
    // a minimum (100x50 becomes 360x320), while zero, huge or quoted numbers refuse the whole
    // text. An x without a y drops only the position and keeps the size.
    const Case cases[] = {
        {R"({"width":1400,"height":900,"x":40,"y":30,"maximized":false})",
         WindowGeometry{40, 30, true, 1400, 900, false}},
        {R"({"width":1400,"height":900,"maximized":true})",
         WindowGeometry{0, 0, false, 1400, 900, true}},
        {R"({"width":100,"height":50})", WindowGeometry{0, 0, false, 360, 320, false}},
        {R"({"width":1400,"height":900,"x":40})", WindowGeometry{0, 0, false, 1400, 900, false}},
        {R"({"width":"1400","height":900})", std::nullopt},
        {R"({"width":0,"height":900})", std::nullopt},
        {R"({"width":9999999,"height":900})", std::nullopt},
        {R"([1400,900])", std::nullopt},
        {"not json", std::nullopt},
        {"", std::nullopt},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(parseWindowGeometry(c.text), c.expected) << c.text;
    }
    // A negative x is legal, as for a window partly off the left edge, and must survive the round
    // trip along with both flags.
    const WindowGeometry g{-20, 10, true, 900, 700, true};
    EXPECT_EQ(parseWindowGeometry(formatWindowGeometry(g)), g);
}

TEST(WindowGeometry, ARestoredWindowStaysReachableOnTheWorkArea) {
    const GdkRectangle area{0, 0, 1920, 1050};
    // Too large: shrunk to the work area.
    const auto big = fitToWorkArea({10, 10, true, 3000, 2000, false}, area);
    EXPECT_EQ(big.width, 1920);
    EXPECT_EQ(big.height, 1050);
    EXPECT_TRUE(big.hasPosition);
    // Left on a monitor that is gone: the position is dropped, the size kept.
    const auto away = fitToWorkArea({2500, 100, true, 800, 600, false}, area);
    // The work area ends at x = 1920, so a window starting at 2500 has no part on it.
    EXPECT_FALSE(away.hasPosition);
    EXPECT_EQ(away.width, 800);
    // Only 40 pixels are cut off, but at the top, where the title bar is. A window that can't be
    // dragged back loses its position.
    const auto above = fitToWorkArea({100, -40, true, 800, 600, false}, area);
    EXPECT_FALSE(above.hasPosition);
    // Partly off the left edge but with its title in reach: kept.
    EXPECT_TRUE(fitToWorkArea({-300, 100, true, 800, 600, false}, area).hasPosition);
    // No work area known: nothing changes.
    const WindowGeometry g{5, 5, true, 5000, 5000, false};
    // An empty area must not be taken as a size limit, or the window would shrink to nothing.
    EXPECT_EQ(fitToWorkArea(g, GdkRectangle{0, 0, 0, 0}), g);
}

TEST(WindowGeometry, OnlyASmallRegularFileIsRead) {
    const fs::path dir =
        fs::temp_directory_path() / ("kestrova-geometry-read-" + std::to_string(getpid()));
    fs::create_directories(dir);
    const std::string stored = R"({"width":1000,"height":640})";
    // Trailing spaces leave the JSON valid while setting the file's exact length, so size alone
    // decides whether a file is refused.
    const auto write = [&](const char* name, std::size_t padding) {
        std::ofstream(dir / name) << stored << std::string(padding, ' ');
        return (dir / name).string();
    };
    EXPECT_EQ(readWindowStateFile(write("small.json", 10)), stored + std::string(10, ' '));
    // The stored text is 27 bytes, so `room` fills the file to exactly kMaxWindowStateBytes. That
    // size is still accepted; one byte more is not.
    const std::size_t room = kMaxWindowStateBytes - stored.size();
    EXPECT_TRUE(readWindowStateFile(write("at-cap.json", room)).has_value());
    // Still valid JSON, but no real window state is this large: ignored unread.
    const std::string huge = write("huge.json", room + 1);
    EXPECT_FALSE(readWindowStateFile(huge).has_value());
    fs::create_directory(dir / "folder.json");
    EXPECT_FALSE(readWindowStateFile((dir / "folder.json").string()).has_value());
    EXPECT_FALSE(readWindowStateFile((dir / "missing.json").string()).has_value());

    // This part needs a display; the file checks above run without one. The oversized file holds
    // 1000x640, so a window still at 1280x720 shows that it had no effect.
    if (std::getenv("DISPLAY") != nullptr && gtk_init_check(nullptr, nullptr)) {
        GtkWidget* window = gtk_window_new(GTK_WINDOW_TOPLEVEL);
        gtk_window_set_default_size(GTK_WINDOW(window), 1280, 720);
        rememberWindowGeometry(GTK_WINDOW(window), huge);
        int width = 0, height = 0;
        gtk_window_get_default_size(GTK_WINDOW(window), &width, &height);
        EXPECT_EQ(width, 1280);
        EXPECT_EQ(height, 720);
        gtk_widget_destroy(window);
    }
    fs::remove_all(dir);
}

// Keeps the default main context running for the full `ms`. The inner loop drains whatever is
// pending without blocking, and the short sleep keeps the outer one from spinning.
void pump(int ms) {
    const auto until = std::chrono::steady_clock::now() + std::chrono::milliseconds(ms);
    while (std::chrono::steady_clock::now() < until) {
        while (g_main_context_iteration(nullptr, FALSE)) {
        }
        g_usleep(2000);
    }
}

// Runs the loop until `done` or `ms` have passed; true when `done` became true.
template <typename Done>
bool pumpUntil(Done done, int ms) {
    const auto until = std::chrono::steady_clock::now() + std::chrono::milliseconds(ms);
    // The condition is tested before pumping, so one that already holds returns at once.
    while (!done() && std::chrono::steady_clock::now() < until) {
        pump(2);
    }
    // Asked once more, so a change during the last round still counts. `done` must therefore bear
    // repeated calls.
    return done();
}

// The first window is resized away from its 1280x720 default, closed and destroyed; a second one
// with the same default must then come up at 1000x640. The differing sizes show that the value
// came from the file.
TEST(WindowGeometry, AClosedWindowsSizeComesBackWithTheNextWindow) {
    if (std::getenv("DISPLAY") == nullptr || !gtk_init_check(nullptr, nullptr)) {
        GTEST_SKIP() << "no display";
    }
    const fs::path dir =
        fs::temp_directory_path() / ("kestrova-geometry-" + std::to_string(getpid()));
    // The folder is not created here, so storing the state has to create it.
    const std::string path = (dir / "window_state_v1.json").string();
    {
        GtkWidget* window = gtk_window_new(GTK_WINDOW_TOPLEVEL);
        gtk_window_set_default_size(GTK_WINDOW(window), 1280, 720);
        rememberWindowGeometry(GTK_WINDOW(window), path);
        gtk_widget_show(window);
        pump(100);
        gtk_window_resize(GTK_WINDOW(window), 1000, 640);
        // The size is kept from the window's configure events: close once it has taken it.
        ASSERT_TRUE(pumpUntil(
            [&] {
                int w = 0;
                int h = 0;
                gtk_window_get_size(GTK_WINDOW(window), &w, &h);
                return w == 1000 && h == 640;
            },
            5000));
        // Destroying the window directly would not emit delete-event. A hand-made GDK_DELETE sent
        // through GTK's dispatcher takes the same path as a close request from the window manager.
        GdkEvent* close = gdk_event_new(GDK_DELETE);
        // gdk_event_free releases the event's window, so the event needs a reference of its own.
        close->any.window = GDK_WINDOW(g_object_ref(gtk_widget_get_window(window)));
        gtk_main_do_event(close);
        gdk_event_free(close);
        gtk_widget_destroy(window);
    }
    ASSERT_TRUE(fs::exists(path));
    std::ifstream in(path);
    const std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    const auto stored = parseWindowGeometry(text);
    // Fatal on failure, since the lines below dereference the optional.
    ASSERT_TRUE(stored.has_value()) << text;
    EXPECT_EQ(stored->width, 1000);
    EXPECT_EQ(stored->height, 640);

    GtkWidget* again = gtk_window_new(GTK_WINDOW_TOPLEVEL);
    gtk_window_set_default_size(GTK_WINDOW(again), 1280, 720);
    // Called after the default size is set, so that a restored size replaces 1280x720 and not the
    // other way round.
    rememberWindowGeometry(GTK_WINDOW(again), path);
    int width = 0, height = 0;
    // The window is never shown, so this reads the default size it would open with.
    gtk_window_get_default_size(GTK_WINDOW(again), &width, &height);
    EXPECT_EQ(width, 1000);
    EXPECT_EQ(height, 640);
    gtk_widget_destroy(again);
    fs::remove_all(dir);
}

}  // namespace
}  // namespace kestrova::launcher
