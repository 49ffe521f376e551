/*
 * Keeps one page at the bottom of a window and a list of owned floating widgets above it. GTK asks
 * onChildPosition for each floating widget's rectangle, and the answer comes from the rule stored
 * with that widget. Removal has two steps, out of the container at once and freed on idle. A
 * process-wide list of live overlays lets of() fall back to the oldest one.
 */
#include "app/frame/ui/global_overlay.h"

#include <glibmm/main.h>
#include <gtkmm/box.h>

#include <algorithm>

namespace kestrova::app {
namespace {

// Overlays alive, oldest first: the first is the main window's.
std::vector<GlobalOverlay*>& liveOverlays() {
    static std::vector<GlobalOverlay*> overlays;
    return overlays;
}

}  // namespace

GlobalOverlay::GlobalOverlay() : emptyPage_(std::make_unique<Gtk::Box>()) {
    liveOverlays().push_back(this);
    // Connected before the default handler so that a rule's rectangle wins over GTK's own
    // alignment.
    signal_get_child_position().connect(sigc::mem_fun(*this, &GlobalOverlay::onChildPosition),
                                        false);
    setPage(nullptr);
}

GlobalOverlay::~GlobalOverlay() {
    // The idle callback holds `this`, so it must not outlive the overlay.
    reaper_.disconnect();
    auto& live = liveOverlays();
    live.erase(std::remove(live.begin(), live.end(), this), live.end());
    activeChip_ = nullptr;
    // Widgets leave the container before their owners free them.
    for (auto& f : floating_) {
        Gtk::Container::remove(*f.widget);
    }
    floating_.clear();
    retired_.clear();
    if (auto* child = get_child()) {
        Gtk::Container::remove(*child);
    }
}

// The page is borrowed, not owned: the caller keeps it alive while it is shown. The old child goes
// first, since the overlay holds a single main child.
void GlobalOverlay::setPage(Gtk::Widget* page) {
    if (auto* child = get_child()) {
        Gtk::Container::remove(*child);
    }
    page_ = page;
    Gtk::Widget& shown = page != nullptr ? *page : *emptyPage_;
    add(shown);
    shown.show();
}

Gtk::Widget& GlobalOverlay::addFloating(std::unique_ptr<Gtk::Widget> child, Placement placement,
                                        bool passThrough) {
    Gtk::Widget& widget = *child;
    // Listed before it is added, so a position request finds its rule.
    floating_.push_back({std::move(child), std::move(placement)});
    add_overlay(widget);
    set_overlay_pass_through(widget, passThrough);
    widget.show();
    return widget;
}

void GlobalOverlay::removeFloating(Gtk::Widget* child) {
    auto it = std::find_if(floating_.begin(), floating_.end(),
                           [child](const Floating& f) { return f.widget.get() == child; });
    if (it == floating_.end()) {
        return;
    }
    Gtk::Container::remove(*it->widget);
    retired_.push_back(std::move(it->widget));
    floating_.erase(it);
    // Several removals in one turn share a single idle callback.
    if (!reaper_.connected()) {
        reaper_ = Glib::signal_idle().connect([this] {
            retired_.clear();
            return false;
        });
    }
}

void GlobalOverlay::relayout() {
    queue_allocate();
}

bool GlobalOverlay::onChildPosition(Gtk::Widget* child, Gdk::Rectangle& allocation) {
    auto it = std::find_if(floating_.begin(), floating_.end(),
                           [child](const Floating& f) { return f.widget.get() == child; });
    if (it == floating_.end() || !it->placement) {
        // Returning false leaves the position to GTK.
        return false;
    }
    allocation = it->placement(get_allocated_width(), get_allocated_height());
    return true;
}

GlobalOverlay* GlobalOverlay::of(Gtk::Widget& context) {
    for (Gtk::Widget* w = &context; w != nullptr; w = w->get_parent()) {
        if (auto* overlay = dynamic_cast<GlobalOverlay*>(w)) {
            return overlay;
        }
    }
    return main();
}

GlobalOverlay* GlobalOverlay::main() {
    const auto& live = liveOverlays();
    // If the oldest overlay is destroyed, the next oldest takes over this role.
    return live.empty() ? nullptr : live.front();
}

}  // namespace kestrova::app
