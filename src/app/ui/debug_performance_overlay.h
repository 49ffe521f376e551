// The performance overlay: over the page while the performance switch is on, a small button in
// the bottom-right corner that opens the performance page with what the profiler holds then.
#pragma once

#include <gtkmm/box.h>
#include <gtkmm/button.h>

#include <functional>

#include "app/debug_flags.h"

namespace kestrova::app {

class DebugPerformanceOverlay : public Gtk::Box {
  public:
    static constexpr const char* kName = "debug-performance-overlay";
    explicit DebugPerformanceOverlay(std::function<void(DebugPerformanceSnapshot)> open);
    Gtk::Button& button() { return button_; }

  private:
    std::function<void(DebugPerformanceSnapshot)> open_;
    Gtk::Button button_{"Performance"};
};

}  // namespace kestrova::app
