/*
 * Carries a window's geometry from one run to the next through a small JSON file. At start the
 * text is read under a size limit, parsed, fitted to the monitor's work area and applied to the
 * window. From then on the configure and state signals keep a tracker attached to the window up to
 * date, and the delete signal writes it out. The tracker is filled from the stored values before
 * the signals are connected, so a window that stays maximised still has a normal size to save.
 */
#include "window_geometry.h"

#include <fcntl.h>
#include <glib/gstdio.h>
#include <sys/stat.h>
#include <unistd.h>

#include <nlohmann/json.hpp>

#include <algorithm>
#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <memory>

namespace kestrova::launcher {

namespace {

constexpr const char* kStateKey = "kestrova-window-geometry";
constexpr int kTitleReach = 48;  // enough of the window stays on screen to grab its title

struct Tracker {
    std::string path;
    WindowGeometry geometry;
};

// Writes a sibling ".tmp" file, syncs it to disk and renames it over the target, so a reader finds
// either the old text or the new one, not half of each. On failure the temporary file is removed
// and the old target stays as it was.
bool writeAtomically(const std::string& path, const std::string& text) {
    g_autofree char* dir = g_path_get_dirname(path.c_str());
    if (g_mkdir_with_parents(dir, 0700) != 0) {
        return false;
    }
    const std::string temp = path + ".tmp";
    FILE* file = g_fopen(temp.c_str(), "wb");
    if (file == nullptr) {
        return false;
    }
    const bool written = fwrite(text.data(), 1, text.size(), file) == text.size() &&
                         fflush(file) == 0 && fsync(fileno(file)) == 0;
    // Closed whether or not the write succeeded, and its result counts too, because a delayed
    // write error can first show up here.
    const bool closed = fclose(file) == 0;
    if (!written || !closed || g_rename(temp.c_str(), path.c_str()) != 0) {
        g_unlink(temp.c_str());
        return false;
    }
    return true;
}

// Takes the window's present state into the tracker. A window without a GdkWindow yet counts as
// not maximised.
void record(GtkWindow* window, Tracker& tracker) {
    GdkWindow* gdkWindow = gtk_widget_get_window(GTK_WIDGET(window));
    const bool maximized =
        gdkWindow != nullptr && (gdk_window_get_state(gdkWindow) & GDK_WINDOW_STATE_MAXIMIZED) != 0;
    tracker.geometry.maximized = maximized;
    if (maximized) {
        return;  // keep the size to return to when it is unmaximised
    }
    gtk_window_get_size(window, &tracker.geometry.width, &tracker.geometry.height);
    gtk_window_get_position(window, &tracker.geometry.x, &tracker.geometry.y);
    tracker.geometry.hasPosition = true;
}

// FALSE lets the event go on to GTK's own handling, which the window needs to follow its new size.
gboolean onConfigure(GtkWidget* widget, GdkEvent*, gpointer data) {
    record(GTK_WINDOW(widget), *static_cast<Tracker*>(data));
    return FALSE;
}

gboolean onWindowState(GtkWidget* widget, GdkEventWindowState*, gpointer data) {
    record(GTK_WINDOW(widget), *static_cast<Tracker*>(data));
    return FALSE;
}

// Records once more before writing, so the file holds the state at the moment of closing. A failed
// write is only logged and does not hold up the close.
gboolean onDelete(GtkWidget* widget, GdkEvent*, gpointer data) {
    auto& tracker = *static_cast<Tracker*>(data);
    record(GTK_WINDOW(widget), tracker);
    if (!writeAtomically(tracker.path, formatWindowGeometry(tracker.geometry))) {
        g_warning("Could not keep the window's size in %s", tracker.path.c_str());
    }
    return FALSE;  // the application decides what closing means
}

}  // namespace

std::optional<WindowGeometry> parseWindowGeometry(const std::string& text) {
    // The file is small and flat: anything nested is damage, refused at the first nested
    // container rather than built (the parse stops there).
    struct Nested {};
    nlohmann::json json;
    try {
        // With exceptions switched off, malformed text gives a discarded value, which the object
        // check below turns into no geometry.
        json = nlohmann::json::parse(
            text,
            [](int depth, nlohmann::json::parse_event_t event, nlohmann::json&) {
                // The outermost container starts at depth 0 and passes; in {"width":{}} the inner
                // object starts at depth 1 and ends the parse.
                if ((event == nlohmann::json::parse_event_t::object_start ||
                     event == nlohmann::json::parse_event_t::array_start) &&
                    depth >= 1) {
                    throw Nested{};
                }
                return true;
            },
            false);
    } catch (const Nested&) {
        return std::nullopt;
    }
    if (!json.is_object()) {
        return std::nullopt;
    }
    // A field counts only as a JSON integer from -100000 to 100000, so 1280 is taken while 1280.0,
    // "1280" and 100001 are treated as absent. The bounds also keep later sums such as x + width
    // far from int overflow.
    const auto integer = [&json](const char* name) -> std::optional<int> {
        const auto it = json.find(name);
        if (it == json.end() || !it->is_number_integer()) {
            return std::nullopt;
        }
        const auto value = it->get<std::int64_t>();
        if (value < -100000 || value > 100000) {
            return std::nullopt;
        }
        return static_cast<int>(value);
    };
    const auto width = integer("width");
    const auto height = integer("height");
    if (!width || !height || *width <= 0 || *height <= 0) {
        return std::nullopt;
    }
    WindowGeometry g;
    g.width = std::max(*width, kMinWindowWidth);
    g.height = std::max(*height, kMinWindowHeight);
    const auto x = integer("x");
    const auto y = integer("y");
    // A position needs both coordinates; with only one of them the size is still used and the
    // placement is left open.
    g.hasPosition = x.has_value() && y.has_value();
    if (g.hasPosition) {
        g.x = *x;
        g.y = *y;
    }
    const auto maximized = json.find("maximized");
    g.maximized = maximized != json.end() && maximized->is_boolean() && maximized->get<bool>();
    return g;
}

// Leaves x and y out when there is no position, which the parser reads back as hasPosition false.
std::string formatWindowGeometry(const WindowGeometry& g) {
    g_autofree char* text =
        g.hasPosition
            ? g_strdup_printf("{\"width\":%d,\"height\":%d,\"x\":%d,\"y\":%d,\"maximized\":%s}\n",
                              g.width, g.height, g.x, g.y, g.maximized ? "true" : "false")
            : g_strdup_printf("{\"width\":%d,\"height\":%d,\"maximized\":%s}\n", g.width, g.height,
                              g.maximized ? "true" : "false");
    return text;
}

WindowGeometry fitToWorkArea(WindowGeometry g, GdkRectangle area) {
    if (area.width <= 0 || area.height <= 0) {
        return g;
    }
    // The lower bound is itself cut to the work area, since std::clamp needs its low bound not
    // above its high one: in an area 300 wide the limits are 300 and 300, not 360 and 300.
    g.width = std::clamp(g.width, std::min(kMinWindowWidth, area.width), area.width);
    g.height = std::clamp(g.height, std::min(kMinWindowHeight, area.height), area.height);
    if (g.hasPosition) {
        // For a window 800 wide on a 1920x1080 area at 0,0, x may run from -752 to 1872 and y from
        // 0 to 1032. Outside that the position is dropped but the size kept.
        const bool titleReachable = g.y >= area.y && g.y <= area.y + area.height - kTitleReach &&
                                    g.x + g.width >= area.x + kTitleReach &&
                                    g.x <= area.x + area.width - kTitleReach;
        g.hasPosition = titleReachable;
    }
    return g;
}

std::optional<std::string> readWindowStateFile(const std::string& path) {
    // Opened without following a FIFO's writer or a device: the size is checked on the open file.
    const int fd = g_open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK, 0);
    if (fd < 0) {
        return std::nullopt;
    }
    std::optional<std::string> text;
    struct stat info {};
    if (fstat(fd, &info) != 0 || !S_ISREG(info.st_mode)) {
        g_message("The window state %s is not a file; using the default size", path.c_str());
    } else if (static_cast<std::uint64_t>(info.st_size) > kMaxWindowStateBytes) {
        g_message(
            "The window state %s is %lld bytes, over the %zu a real one needs; using the "
            "default size",
            path.c_str(), static_cast<long long>(info.st_size), kMaxWindowStateBytes);
    } else {
        std::string content;
        char buffer[4096];
        for (;;) {
            const ssize_t got = read(fd, buffer, sizeof buffer);
            if (got < 0 && errno == EINTR) {
                continue;
            }
            // Only a clean end of file hands the text over; a read error leaves the result empty,
            // so a partial text is not parsed.
            if (got <= 0) {
                if (got == 0) {
                    text = std::move(content);
                }
                break;
            }
            // Checked again while reading, because the file can grow after fstat reported its
            // size.
            if (content.size() + static_cast<std::size_t>(got) > kMaxWindowStateBytes) {
                g_message("The window state %s grew past %zu bytes; using the default size",
                          path.c_str(), kMaxWindowStateBytes);
                break;
            }
            content.append(buffer, static_cast<std::size_t>(got));
        }
    }
    close(fd);
    return text;
}

std::string windowGeometryPath() {
    g_autofree char* path =
        g_build_filename(g_get_user_data_dir(), "app.kestrova", "window_state_v1.json", nullptr);
    return path;
}

// Call this before the window is shown and once per window: each call connects another set of
// handlers, and replacing the window's data frees the tracker the earlier handlers still point to.
void rememberWindowGeometry(GtkWindow* window, const std::string& path) {
    // The window owns its tracker: it goes with the window's data.
    auto* tracker = std::make_unique<Tracker>(Tracker{path, {}}).release();
    g_object_set_data_full(G_OBJECT(window), kStateKey, tracker, [](gpointer data) {
        std::unique_ptr<Tracker>(static_cast<Tracker*>(data)).reset();
    });

    if (const auto text = readWindowStateFile(path)) {
        if (auto stored = parseWindowGeometry(*text)) {
            // Stays zero when no monitor is found, and fitToWorkArea then returns the stored
            // geometry unchanged.
            GdkRectangle area{0, 0, 0, 0};
            GdkDisplay* display = gtk_widget_get_display(GTK_WIDGET(window));
            if (GdkMonitor* monitor =
                    display != nullptr ? gdk_display_get_primary_monitor(display) : nullptr) {
                gdk_monitor_get_workarea(monitor, &area);
            } else if (display != nullptr && gdk_display_get_n_monitors(display) > 0) {
                gdk_monitor_get_workarea(gdk_display_get_monitor(display, 0), &area);
            }
            const WindowGeometry g = fitToWorkArea(*stored, area);
            // While the window is maximised, record leaves the size alone, so this seed is what
            // gets written if it is closed without being unmaximised.
            tracker->geometry = g;
            gtk_window_set_default_size(window, g.width, g.height);
            if (g.hasPosition) {
                gtk_window_move(window, g.x, g.y);
            }
            if (g.maximized) {
                gtk_window_maximize(window);
            }
        }
    }
    g_signal_connect(window, "configure-event", G_CALLBACK(onConfigure), tracker);
    g_signal_connect(window, "window-state-event", G_CALLBACK(onWindowState), tracker);
    g_signal_connect(window, "delete-event", G_CALLBACK(onDelete), tracker);
}

}  // namespace kestrova::launcher
