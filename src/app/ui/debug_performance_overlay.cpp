/*
 * Joins the button to the `open` callback: the profiler's snapshot is taken at the click, not at
 * construction, and with an empty callback a click does nothing.
 */
#include "app/ui/debug_performance_overlay.h"

#include <utility>

namespace kestrova::app {

DebugPerformanceOverlay::DebugPerformanceOverlay(std::function<void(DebugPerformanceSnapshot)> open)
    : open_(std::move(open)) {
    set_name(kName);
    set_halign(Gtk::ALIGN_END);
    set_valign(Gtk::ALIGN_END);
    set_border_width(12);
    button_.set_tooltip_text("Open the performance page");
    button_.signal_clicked().connect([this] {
        if (open_) {
            open_(debugPerformanceProfiler().snapshot());
        }
    });
    pack_start(button_, Gtk::PACK_SHRINK);
    show_all();
}

}  // namespace kestrova::app
