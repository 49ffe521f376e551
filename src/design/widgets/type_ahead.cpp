#include "design/widgets/type_ahead.h"

#include <glibmm/main.h>

#include <utility>

namespace kestrova::design {

namespace {

constexpr const char* kDataKey = "kestrova-type-ahead";

// Whether the X server has a pointer button down: a round trip.
bool pointerButtonDown() {
    GdkDisplay* display = gdk_display_get_default();
    GdkSeat* seat = display != nullptr ? gdk_display_get_default_seat(display) : nullptr;
    GdkDevice* pointer = seat != nullptr ? gdk_seat_get_pointer(seat) : nullptr;
    if (pointer == nullptr) {
        return false;
    }
    GdkModifierType mask{};
    gdk_device_get_state(pointer, gdk_get_default_root_window(), nullptr, &mask);
    return (mask & (GDK_BUTTON1_MASK | GDK_BUTTON2_MASK | GDK_BUTTON3_MASK | GDK_BUTTON4_MASK |
                    GDK_BUTTON5_MASK)) != 0;
}

}  // namespace

TypeAhead::TypeAhead(Gtk::Window& window) {
    // Connected before the window's other key handlers (the quit key's among them): the first
    // handler sees each key first.
    keyPress_ = window.signal_key_press_event().connect(
        [this](GdkEventKey* event) { return onKey(event); }, false);
    keyRelease_ = window.signal_key_release_event().connect(
        [this](GdkEventKey* event) { return onKey(event); }, false);
    // A click is the user choosing where to go on: what was held goes where the keyboard is.
    press_ = Gtk::GestureMultiPress::create(window);
    press_->set_button(0);
    press_->set_propagation_phase(Gtk::PHASE_CAPTURE);
    press_->signal_pressed().connect([this](int, double, double) {
        if (holding_ && !caughtUp_.connected()) {
            replay();
        }
    });
}

TypeAhead::~TypeAhead() {
    keyPress_.disconnect();
    keyRelease_.disconnect();
    bound_.disconnect();
    caughtUp_.disconnect();
    for (GdkEvent* event : held_) {
        gdk_event_free(event);
    }
}

TypeAhead& TypeAhead::install(Gtk::Window& window) {
    if (auto* existing = static_cast<TypeAhead*>(window.get_data(kDataKey))) {
        return *existing;
    }
    auto* made = new TypeAhead(window);
    window.set_data(kDataKey, made, [](void* data) { delete static_cast<TypeAhead*>(data); });
    return *made;
}

TypeAhead* TypeAhead::of(Gtk::Widget& widget) {
    Gtk::Widget* top = widget.get_toplevel();
    if (top == nullptr || !top->get_is_toplevel()) {
        return nullptr;
    }
    return static_cast<TypeAhead*>(top->get_data(kDataKey));
}

void TypeAhead::holdFor(Gtk::Widget& widgetInWindow) {
    if (TypeAhead* typeAhead = of(widgetInWindow)) {
        typeAhead->hold();
    }
}

void TypeAhead::holdWith(Gtk::Widget& widgetInWindow, GdkEventKey* event,
                         std::function<void()> whenCaughtUp) {
    if (TypeAhead* typeAhead = of(widgetInWindow)) {
        typeAhead->hold();
        typeAhead->held_.push_back(gdk_event_copy(reinterpret_cast<GdkEvent*>(event)));
        if (whenCaughtUp) {
            typeAhead->whenCaughtUp_ = std::move(whenCaughtUp);
        }
        if (!typeAhead->caughtUp_.connected()) {
            typeAhead->awaitCaughtUp();
        }
    }
}

void TypeAhead::awaitCaughtUp() {
    // An idle comes once the events already queued have been handled. A click made before the
    // keys can still be on its way: the window manager's click-to-focus grab holds the pointer's
    // press and release while the keys go on, and meanwhile the X server shows the button down.
    // So the server is asked, again until the button is up; its answer comes after every event
    // it sent before it, so one more idle lets a click that was let go be handled first.
    caughtUp_ = Glib::signal_idle().connect([this] {
        if (pointerButtonDown()) {
            caughtUp_ = Glib::signal_timeout().connect(
                [this] {
                    awaitCaughtUp();
                    return false;
                },
                10);
        } else {
            caughtUp_ = Glib::signal_idle().connect([this] {
                if (std::function<void()> then = std::exchange(whenCaughtUp_, {})) {
                    then();
                }
                return false;
            });
        }
        return false;
    });
}

void TypeAhead::deliverTo(Gtk::Widget& target) {
    TypeAhead* typeAhead = of(target);
    if (typeAhead == nullptr || !typeAhead->holding_) {
        return;
    }
    target.grab_focus();
    typeAhead->replay();
}

void TypeAhead::release(Gtk::Widget& widgetInWindow) {
    if (TypeAhead* typeAhead = of(widgetInWindow); typeAhead != nullptr && typeAhead->holding_) {
        typeAhead->replay();
    }
}

void TypeAhead::hold() {
    holding_ = true;
    bound_.disconnect();
    bound_ = Glib::signal_timeout().connect(
        [this] {
            replay();
            return false;
        },
        static_cast<unsigned>(kBound.count()));
}

bool TypeAhead::onKey(GdkEventKey* event) {
    if (!holding_ || replaying_) {
        return false;
    }
    held_.push_back(gdk_event_copy(reinterpret_cast<GdkEvent*>(event)));
    return true;
}

void TypeAhead::replay() {
    holding_ = false;
    bound_.disconnect();
    std::vector<GdkEvent*> events = std::exchange(held_, {});
    replaying_ = true;
    std::size_t next = 0;
    // In the order typed, each as if it came now. A replayed key may ask for another note
    // (Ctrl+N typed ahead): the keys after it are held again for that one.
    while (next < events.size() && !holding_) {
        GdkEvent* event = events[next++];
        gtk_main_do_event(event);
        gdk_event_free(event);
    }
    replaying_ = false;
    for (; next < events.size(); ++next) {
        held_.push_back(events[next]);
    }
}

}  // namespace kestrova::design
