/*
 * Computes the card's screen position once, from the reference and the toplevel's origin, then
 * builds the popup around a managed card. After that only the height changes: each size allocation
 * of the card leads to place(), which resizes the popup and moves it to keep the chosen edge
 * fixed.
 */
#include "features/hover_peek/widgets/peek_card_window.h"

#include <cmath>

#include "features/hover_peek/widgets/thought_peek_card.h"

namespace kestrova::peek {

PeekCardWindow::PeekCardWindow(ProviderContainer& container, Gtk::Window& toplevel,
                               const PeekRect& reference, const std::optional<PeekRect>& keepClear,
                               const std::string& thoughtRef, const std::string& label,
                               std::function<void(bool hovered)> hoverChanged)
    : hoverChanged_(std::move(hoverChanged)) {
    int ox = 0, oy = 0;
    // The toplevel must be realized by now, or it has no GDK window to ask. Its origin turns
    // window coordinates into the screen coordinates a popup is moved by.
    toplevel.get_window()->get_origin(ox, oy);
    const PeekPlacement placement =
        placePeekCard(reference, toplevel.get_allocated_width(), keepClear);
    left_ = ox + static_cast<int>(std::lround(placement.left));
    edge_ = oy + static_cast<int>(std::lround(placement.edge));
    above_ = placement.above;

    window_.set_name("thought-peek-window");
    window_.get_style_context()->add_class("peek-card-window");
    window_.set_transient_for(toplevel);
    window_.set_type_hint(Gdk::WINDOW_TYPE_HINT_TOOLTIP);
    window_.set_default_size(static_cast<int>(kPeekCardWidth), -1);
    card_ = Gtk::make_managed<ThoughtPeekCard>(container, thoughtRef, label,
                                               static_cast<int>(kPeekCardWidth));
    window_.add(*card_);
    window_.add_events(Gdk::ENTER_NOTIFY_MASK | Gdk::LEAVE_NOTIFY_MASK);
    window_.signal_enter_notify_event().connect([this](GdkEventCrossing*) {
        if (hoverChanged_) {
            hoverChanged_(true);
        }
        return false;
    });
    window_.signal_leave_notify_event().connect([this](GdkEventCrossing* e) {
        // An inferior crossing goes into a child window of the popup, so the pointer is still on
        // the card.
        if (e->detail != GDK_NOTIFY_INFERIOR && hoverChanged_) {
            hoverChanged_(false);
        }
        return false;
    });
    // Its height follows the data: one above its reference keeps its bottom edge in place.
    card_->signal_size_allocate().connect([this](Gtk::Allocation&) { place(); });
    place();
    window_.show_all();
}

PeekCardWindow::~PeekCardWindow() {
    // `hoverChanged_` is declared after `window_` and so destroyed before it; clearing it here
    // keeps crossing events during teardown from reaching the owner.
    hoverChanged_ = nullptr;
}

void PeekCardWindow::place() {
    int minimum = 0, natural = 0;
    window_.get_preferred_height_for_width(static_cast<int>(kPeekCardWidth), minimum, natural);
    const int height = std::min(natural, static_cast<int>(kPeekCardMaxHeight));
    if (height == placedHeight_) {
        return;  // the allocation this answers to is our own resize
    }
    placedHeight_ = height;
    window_.resize(static_cast<int>(kPeekCardWidth), height);
    // With the bottom edge at 292, a height of 100 puts the top at 192, and growth to 260 moves it
    // to 32.
    window_.move(left_, above_ ? edge_ - height : edge_);
}

}  // namespace kestrova::peek
