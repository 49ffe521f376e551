// The main window's size, position and maximised state between starts: kept in
// "window_state_v1.json" in the application-support folder, read before the window is shown and
// written (atomically) when it closes. Plain GLib and GTK: the launcher knows nothing of the
// application library's preferences.
#pragma once

#include <gtk/gtk.h>

#include <cstddef>
#include <optional>
#include <string>

namespace kestrova::launcher {

struct WindowGeometry {
    int x = 0;
    int y = 0;
    bool hasPosition = false;
    int width = 0;
    int height = 0;
    bool maximized = false;
    bool operator==(const WindowGeometry&) const = default;
};

inline constexpr int kMinWindowWidth = 360;
inline constexpr int kMinWindowHeight = 320;

// The stored text as geometry; none for text that is not a JSON object with a usable width and
// height (a stored size below the minimum is raised to it).
std::optional<WindowGeometry> parseWindowGeometry(const std::string& text);
std::string formatWindowGeometry(const WindowGeometry& geometry);

// Keeps a restored window on the monitors: the size at most the work area's, and a position
// that would leave the title bar out of reach dropped.
WindowGeometry fitToWorkArea(WindowGeometry geometry, GdkRectangle workArea);

// The stored file is a few dozen bytes: anything past this is damage, ignored (and logged) so the
// window opens at its default size without reading it.
inline constexpr std::size_t kMaxWindowStateBytes = 64 * 1024;

// The file's text; none when it is missing, unreadable, not a regular file or larger than
// kMaxWindowStateBytes.
std::optional<std::string> readWindowStateFile(const std::string& path);

// "$XDG_DATA_HOME/app.kestrova/window_state_v1.json".
std::string windowGeometryPath();

// Applies the stored geometry to a window not yet shown (default size, position, maximised),
// and from then on records its changes, writing them when the window is asked to close.
void rememberWindowGeometry(GtkWindow* window, const std::string& path = windowGeometryPath());

}  // namespace kestrova::launcher
