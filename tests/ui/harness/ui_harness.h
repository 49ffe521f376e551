// Test harness for UI tests under the virtual display: puts a widget, or the whole application
// started through the engine view, into a window of a fixed size, runs the main loop until it is
// drawn, and saves what the window shows as a PNG.
#pragma once

#include <gtkmm/widget.h>
#include <gtkmm/window.h>

#include <chrono>
#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "engine/plugin_registry.h"

namespace kestrova::testing {

struct UiHarnessOptions {
    // XDG_DATA_HOME of the process: the application keeps its files (database, preferences)
    // below it, so a fixture directory here gives a test its own data. Created when missing.
    std::filesystem::path dataHome;
    int width = 1280;
    int height = 720;
};

class UiHarness {
  public:
    // Points XDG_DATA_HOME at `options.dataHome` and initialises GTK and gtkmm. Create it before
    // anything reads the user data directory. Throws std::runtime_error when there is no display
    // or the data directory was already read by the process.
    explicit UiHarness(UiHarnessOptions options);
    ~UiHarness();
    UiHarness(const UiHarness&) = delete;
    UiHarness& operator=(const UiHarness&) = delete;

    Gtk::Window& window() { return *window_; }

    // Shows `widget` as the window's only content and waits until it has been drawn.
    void show(Gtk::Widget& widget);

    // Starts an application library (empty: the bundle's libmindcore) in an engine view, with
    // the native plug-ins registered as runner registers them; `beforeStart` may then replace
    // services with fakes. Waits for the first frame and the first drawn frame after it.
    void showApplication(const std::vector<std::string>& arguments = {},
                         const std::function<void(engine::PluginRegistry&)>& beforeStart = {},
                         const std::filesystem::path& library = {});

    // Iterates the main loop until `done` holds or `timeout` passes; returns `done()`.
    bool runUntil(const std::function<bool()>& done,
                  std::chrono::milliseconds timeout = std::chrono::seconds(10));

    // Waits for the window's next drawn frame (after a queued redraw).
    void waitForNextFrame();

    // Writes what the window shows now to `png` (parent folders are created).
    void savePng(const std::filesystem::path& png);

  private:
    UiHarnessOptions options_;
    std::unique_ptr<Gtk::Window> window_;
    int draws_ = 0;
};

}  // namespace kestrova::testing
