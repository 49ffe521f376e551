// Where the keyboard is: the focus of the window a widget stands in.
#pragma once

#include <gtkmm/widget.h>
#include <gtkmm/window.h>

namespace kestrova::design {

// The widget that has the keyboard in `widget`'s window; null when none has it or `widget` is in
// no window.
inline Gtk::Widget* keyboardFocus(Gtk::Widget& widget) {
    auto* window = dynamic_cast<Gtk::Window*>(widget.get_toplevel());
    return window != nullptr ? window->get_focus() : nullptr;
}

// Whether the keyboard is on `widget` or on a widget inside it.
inline bool keyboardWithin(Gtk::Widget& widget) {
    const Gtk::Widget* focus = keyboardFocus(widget);
    return focus != nullptr && (focus == &widget || focus->is_ancestor(widget));
}

}  // namespace kestrova::design
