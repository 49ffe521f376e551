/*
 * Pointer, button and key events drive one optional card window through show() and hide().
 * `trigger_` records what opened the card and decides what closes it: a hover card goes by a
 * delayed check once the pointer has left, a hold card when the finger lifts or drags. The show
 * and hide timers belong to hovering, the hold timer to a press, and their callbacks test the
 * current flags again before acting.
 */
#include "features/hover_peek/widgets/peekable_thought.h"

#include <cmath>

#include "features/hover_peek/logic/peek_rules.h"
#include "features/hover_peek/widgets/thought_peek_card.h"

namespace kestrova::peek {
namespace {

constexpr guint kPeekModifiers = GDK_CONTROL_MASK | GDK_META_MASK | GDK_SUPER_MASK;

// Only a finger or a stylus long-presses; a mouse held down is a press.
bool holdDevice(const GdkEvent* event) {
    // The source device is the physical one; the event's own device may be the master pointer that
    // stands for several.
    GdkDevice* device = gdk_event_get_source_device(event);
    if (device == nullptr) {
        return false;
    }
    const GdkInputSource source = gdk_device_get_source(device);
    return source == GDK_SOURCE_TOUCHSCREEN || source == GDK_SOURCE_PEN ||
           source == GDK_SOURCE_ERASER;
}

}  // namespace

PeekableThought::PeekableThought(ProviderContainer& container, std::string thoughtRef,
                                 std::function<void()> onTap, Gtk::Widget& child, std::string label)
    : container_(container),
      thoughtRef_(std::move(thoughtRef)),
      onTap_(std::move(onTap)),
      label_(std::move(label)) {
    // Without a visible window the box takes input but paints no background over what lies behind
    // the child.
    set_visible_window(false);
    add(child);
    add_events(Gdk::ENTER_NOTIFY_MASK | Gdk::LEAVE_NOTIFY_MASK | Gdk::POINTER_MOTION_MASK |
               Gdk::BUTTON_PRESS_MASK | Gdk::BUTTON_RELEASE_MASK);
    signal_enter_notify_event().connect(sigc::mem_fun(*this, &PeekableThought::onEnter));
    signal_leave_notify_event().connect(sigc::mem_fun(*this, &PeekableThought::onLeave));
    signal_motion_notify_event().connect(sigc::mem_fun(*this, &PeekableThought::onMotion));
    signal_button_press_event().connect(sigc::mem_fun(*this, &PeekableThought::onPress));
    signal_button_release_event().connect(sigc::mem_fun(*this, &PeekableThought::onRelease));
    // The card is a separate popup and would stay on screen after this view has gone.
    signal_unmap().connect([this] { hide(); });
}

PeekableThought::~PeekableThought() {
    showTimer_.cancel();
    holdTimer_.cancel();
    hide();
}

// Asks the pointer device for its state at this moment, because a timer callback has no event to
// read the modifiers from. A view that is not realized counts as no modifier held.
bool PeekableThought::modifierHeld() const {
    GdkWindow* window = gtk_widget_get_window(const_cast<GtkWidget*>(GTK_WIDGET(gobj())));
    if (window == nullptr) {
        return false;
    }
    GdkSeat* seat = gdk_display_get_default_seat(gdk_window_get_display(window));
    GdkDevice* pointer = seat != nullptr ? gdk_seat_get_pointer(seat) : nullptr;
    if (pointer == nullptr) {
        return false;
    }
    GdkModifierType mask{};
    gdk_window_get_device_position(window, pointer, nullptr, nullptr, &mask);
    return (mask & kPeekModifiers) != 0;
}

bool PeekableThought::onEnter(GdkEventCrossing* event) {
    if (event->detail == GDK_NOTIFY_INFERIOR) {
        return false;  // back from a child window: never left
    }
    pointerInside_ = true;
    hideTimer_.cancel();
    // The modifier is read when the delay ends, so pressing it during those 250 ms is enough.
    showTimer_ = Timer::oneShot(kShowDelay, [this] {
        if (pointerInside_ && modifierHeld()) {
            show(PeekTrigger::pointer);
        }
    });
    return false;
}

bool PeekableThought::onLeave(GdkEventCrossing* event) {
    if (event->detail == GDK_NOTIFY_INFERIOR) {
        return false;  // into a child window: still inside
    }
    pointerInside_ = false;
    showTimer_.cancel();
    // A card opened by a long press stays when the pointer leaves; the release or a drag ends it.
    if (trigger_ == PeekTrigger::pointer) {
        startHideTimer();
    }
    return false;
}

bool PeekableThought::onMotion(GdkEventMotion* event) {
    if (trigger_ == PeekTrigger::hold) {
        // The distance is measured from the press: 12 across and 15 down is about 19.2, past the
        // slop of 18, and closes the card.
        if (std::hypot(event->x - pressX_, event->y - pressY_) > kHoldSlop) {
            hide();
        }
        return false;
    }
    if (pressed_ && holdTimer_.isActive() &&
        std::hypot(event->x - pressX_, event->y - pressY_) > kHoldSlop) {
        // Moving too far gives up the long press, but `pressed_` stays set, so a release inside
        // the view is still a tap.
        holdTimer_.cancel();
    }
    // Pressing the modifier while resting on the view shows the card on the next movement.
    if (card_ == nullptr && pointerInside_ && (event->state & kPeekModifiers) != 0) {
        showTimer_.cancel();
        show(PeekTrigger::pointer);
    }
    return false;
}

bool PeekableThought::onPress(GdkEventButton* event) {
    // GTK reports a double click as an extra event beside the ordinary presses; it is not counted
    // as another press here.
    if (event->button != 1 || event->type != GDK_BUTTON_PRESS) {
        return onTap_ != nullptr;
    }
    pressed_ = true;
    pressX_ = event->x;
    pressY_ = event->y;
    if (holdDevice(reinterpret_cast<GdkEvent*>(event))) {
        holdTimer_ = Timer::oneShot(kHoldDelay, [this] {
            if (pressed_) {
                show(PeekTrigger::hold);
            }
        });
    }
    // The tap is ours: the list around must not activate the row a second time.
    return onTap_ != nullptr;
}

bool PeekableThought::onRelease(GdkEventButton* event) {
    if (event->button != 1 || !pressed_) {
        return onTap_ != nullptr;
    }
    pressed_ = false;
    holdTimer_.cancel();
    // Tested before the bounds, so a long press ends wherever the finger is lifted.
    if (trigger_ == PeekTrigger::hold) {
        hide();  // lifting the finger ends a long press, it is no tap
        return true;
    }
    const int w = get_allocated_width();
    const int h = get_allocated_height();
    // The press grabs the pointer, so the release arrives here even from outside the view. In a
    // view 100 wide, x = 100 is already outside.
    if (event->x < 0 || event->y < 0 || event->x >= w || event->y >= h) {
        return onTap_ != nullptr;  // released elsewhere: no tap
    }
    // Must come before the tap, after which this object may no longer exist.
    hide();
    if (onTap_) {
        // The tap may close what holds this view: run it on a copy and touch nothing after.
        auto tap = onTap_;
        tap();
        return true;
    }
    return false;
}

bool PeekableThought::onKey(GdkEventKey* event) {
    if (event->keyval == GDK_KEY_Escape && card_ != nullptr) {
        hide();
        return true;
    }
    return false;
}

void PeekableThought::show(PeekTrigger trigger) {
    auto* toplevel = dynamic_cast<Gtk::Window*>(get_toplevel());
    // A width of 1 is what GTK gives a widget before its first layout, so there is no real
    // rectangle to place a card by. The test on `card_` leaves a shown card and its trigger as
    // they are.
    if (card_ != nullptr || toplevel == nullptr || !get_mapped() || get_allocated_width() <= 1) {
        return;
    }
    showTimer_.cancel();
    int x = 0, y = 0;
    translate_coordinates(*toplevel, 0, 0, x, y);
    std::optional<PeekRect> keepClear;
    int kx = 0, ky = 0;
    // The widget counts only while it is mapped and shares this toplevel; otherwise its position
    // can't be expressed in the same coordinates.
    if (keepClear_ != nullptr && keepClear_->get_mapped() &&
        keepClear_->translate_coordinates(*toplevel, 0, 0, kx, ky)) {
        keepClear = PeekRect{static_cast<double>(kx), static_cast<double>(ky),
                             static_cast<double>(keepClear_->get_allocated_width()),
                             static_cast<double>(keepClear_->get_allocated_height())};
    }
    // Set before the window exists, because the hover callback passed to it reads `trigger_`.
    trigger_ = trigger;
    card_ =
        std::make_unique<PeekCardWindow>(container_, *toplevel,
                                         PeekRect{static_cast<double>(x), static_cast<double>(y),
                                                  static_cast<double>(get_allocated_width()),
                                                  static_cast<double>(get_allocated_height())},
                                         keepClear, thoughtRef_, label_, [this](bool hovered) {
                                             cardHovered_ = hovered;
                                             if (hovered) {
                                                 hideTimer_.cancel();
                                             } else if (trigger_ == PeekTrigger::pointer) {
                                                 startHideTimer();
                                             }
                                         });
    // The final false connects ahead of the default handler, so a handled Escape does not reach
    // the focused widget. The connection lasts as long as the card: hide() drops it.
    key_ = toplevel->signal_key_press_event().connect(sigc::mem_fun(*this, &PeekableThought::onKey),
                                                      false);
}

// Also runs with no card shown, where it just cancels the timers and clears the state.
void PeekableThought::hide() {
    hideTimer_.cancel();
    showTimer_.cancel();
    trigger_.reset();
    cardHovered_ = false;
    key_.disconnect();
    card_.reset();
}

void PeekableThought::startHideTimer() {
    // The delay gives the pointer time to cross the gap of 8 between view and card. Both flags are
    // read when it ends, so arriving on either one keeps the card.
    hideTimer_ = Timer::oneShot(kHideDelay, [this] {
        if (!pointerInside_ && !cardHovered_) {
            hide();
        }
    });
}

}  // namespace kestrova::peek
