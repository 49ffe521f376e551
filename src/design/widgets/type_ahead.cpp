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
    keep_ = {};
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

bool TypeAhead::endsTaking(const GdkEventKey& key) {
    // Shift makes a capital; Ctrl, Alt and Super make a command, which is no typing.
    constexpr unsigned kCommandMods =
        GDK_CONTROL_MASK | GDK_MOD1_MASK | GDK_SUPER_MASK | GDK_HYPER_MASK | GDK_META_MASK;
    if (key.is_modifier != 0) {
        return false;  // Ctrl itself, before the key it goes with
    }
    return (key.state & kCommandMods) != 0 || key.keyval == GDK_KEY_Escape;
}

void TypeAhead::appendTyped(std::string& text, const GdkEventKey& key) {
    switch (key.keyval) {
        case GDK_KEY_Return:
        case GDK_KEY_KP_Enter:
        case GDK_KEY_ISO_Enter:
            text += '\n';
            return;
        case GDK_KEY_BackSpace:
            if (!text.empty()) {
                const char* last = g_utf8_find_prev_char(text.c_str(), text.c_str() + text.size());
                text.resize(last != nullptr ? static_cast<std::size_t>(last - text.c_str()) : 0);
            }
            return;
        default:
            break;
    }
    const gunichar typed = gdk_keyval_to_unicode(key.keyval);
    if (typed == 0 || !(g_unichar_isprint(typed) || typed == '\t')) {
        return;  // arrows, function keys, the modifiers themselves
    }
    char utf8[6];
    text.append(utf8, static_cast<std::size_t>(g_unichar_to_utf8(typed, utf8)));
}

std::string TypeAhead::typedText(const std::vector<const GdkEventKey*>& presses) {
    std::string text;
    for (const GdkEventKey* key : presses) {
        if (!endsTaking(*key)) {
            appendTyped(text, *key);
        }
    }
    return text;
}

void TypeAhead::takeText(Gtk::Widget& widgetInWindow,
                         std::function<void(const std::string& text)> keep) {
    TypeAhead* typeAhead = of(widgetInWindow);
    if (typeAhead == nullptr || !typeAhead->holding_) {
        return;
    }
    typeAhead->keep_ = std::move(keep);
    typeAhead->taken_.clear();
    typeAhead->take(std::exchange(typeAhead->held_, {}));
}

void TypeAhead::take(std::vector<GdkEvent*> events) {
    std::size_t next = 0;
    const std::string before = taken_;
    bool ended = false;
    for (; next < events.size() && !ended; ++next) {
        GdkEvent* event = events[next];
        if (event->type == GDK_KEY_PRESS && endsTaking(event->key)) {
            ended = true;
            break;
        }
        if (event->type == GDK_KEY_PRESS) {
            appendTyped(taken_, event->key);
        }
        gdk_event_free(event);
    }
    if (!ended) {
        if (keep_ && taken_ != before) {
            keep_(taken_);
        }
        // Taken on while the user types; the keys after a pause are for what is there then.
        bound_.disconnect();
        bound_ = Glib::signal_timeout().connect(
            [this] {
                finishTaking();
                return false;
            },
            static_cast<unsigned>(kBound.count()));
        return;
    }
    finishTaking();
    // The key that ended it, and the keys after it, as if they came now. The text is kept
    // first: a quit key closes over a window that knows of it.
    replaying_ = true;
    for (; next < events.size() && !holding_; ++next) {
        gtk_main_do_event(events[next]);
        gdk_event_free(events[next]);
    }
    replaying_ = false;
    for (; next < events.size(); ++next) {
        held_.push_back(events[next]);
    }
}

void TypeAhead::finishTaking() {
    holding_ = false;
    bound_.disconnect();
    if (std::function<void(const std::string&)> keep = std::exchange(keep_, {})) {
        keep(std::exchange(taken_, {}));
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
    if (keep_) {
        take({gdk_event_copy(reinterpret_cast<GdkEvent*>(event))});
        return true;
    }
    held_.push_back(gdk_event_copy(reinterpret_cast<GdkEvent*>(event)));
    return true;
}

void TypeAhead::replay() {
    if (keep_) {
        finishTaking();  // a click or the bound while taking text: nothing is held to hand on
        return;
    }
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
