/*
 * Ties a set of signal handlers to whichever window currently holds the widget. Each hierarchy
 * change runs follow(), which drops the old window's handlers and asks the connect callback for
 * new ones.
 */
#include "features/festive/widgets/toplevel_hooks.h"

#include <utility>

namespace kestrova::festive {
ToplevelHooks::ToplevelHooks(Gtk::Widget& widget, Connect connect)
    : widget_(GTK_WIDGET(widget.gobj())), connect_(std::move(connect)) {
    hierarchy_ =
        g_signal_connect_swapped(widget_, "hierarchy-changed",
                                 G_CALLBACK(+[](ToplevelHooks* self) { self->follow(); }), this);
    follow();
}

ToplevelHooks::~ToplevelHooks() {
    release();
    if (hierarchy_ != 0) {
        g_signal_handler_disconnect(widget_, hierarchy_);
    }
}

void ToplevelHooks::follow() {
    GtkWidget* top = gtk_widget_get_toplevel(widget_);
    // A widget taken out of its window has a toplevel that is no window; the hooks stay on the old
    // one until another is reached.
    if (top == window_ || !GTK_IS_WINDOW(top)) {
        return;
    }
    release();
    window_ = top;
    g_object_add_weak_pointer(G_OBJECT(window_), reinterpret_cast<gpointer*>(&window_));
    handlers_ = connect_(window_);
}

void ToplevelHooks::release() {
    // The weak pointer clears window_ when the window goes, so only the stale ids are left to
    // drop.
    if (window_ == nullptr) {
        handlers_.clear();
        return;
    }
    for (const gulong h : handlers_) {
        g_signal_handler_disconnect(window_, h);
    }
    handlers_.clear();
    g_object_remove_weak_pointer(G_OBJECT(window_), reinterpret_cast<gpointer*>(&window_));
    window_ = nullptr;
}

}  // namespace kestrova::festive
