// Finding the widgets a test drives by their names.
#pragma once

#include <gtkmm/container.h>
#include <gtkmm/window.h>

#include <string>

namespace kestrova::gtk_test {

// The first widget named `name` under `root` (itself included, depth first), as a W; null when
// there is none or it is no W.
template <typename W = Gtk::Widget>
W* findNamed(Gtk::Widget& root, const std::string& name) {
    if (root.get_name() == name) {
        return dynamic_cast<W*>(&root);
    }
    if (auto* container = dynamic_cast<Gtk::Container*>(&root)) {
        for (Gtk::Widget* child : container->get_children()) {
            if (W* found = findNamed<W>(*child, name)) {
                return found;
            }
        }
    }
    return nullptr;
}

// The first W under `root` (itself included, depth first); null when there is none.
template <typename W>
W* findOfType(Gtk::Widget& root) {
    if (auto* found = dynamic_cast<W*>(&root)) {
        return found;
    }
    if (auto* container = dynamic_cast<Gtk::Container*>(&root)) {
        for (Gtk::Widget* child : container->get_children()) {
            if (W* found = findOfType<W>(*child)) {
                return found;
            }
        }
    }
    return nullptr;
}

// The shown toplevel window named `name`, as a W (a dialog, a popover's window).
template <typename W = Gtk::Window>
W* visibleToplevelNamed(const std::string& name) {
    for (Gtk::Window* window : Gtk::Window::list_toplevels()) {
        if (window->get_name() == name && window->get_visible()) {
            return dynamic_cast<W*>(window);
        }
    }
    return nullptr;
}

}  // namespace kestrova::gtk_test
