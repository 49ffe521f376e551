// A key pressed and released on a widget as the display delivers it: through the widget's own
// event path, with the key's hardware code, so the input method and the key bindings see a real
// key.
#pragma once

#include <gtk/gtk.h>

namespace kestrova::gtk_test {

// The press may destroy or unrealize `target` (Escape closing a preview rebuilds the view): the
// release then goes nowhere, as it would on the desktop.
inline void sendKey(GtkWidget* target, guint keyval, guint state = 0) {
    GdkDisplay* display = gdk_display_get_default();
    g_object_ref(target);
    for (GdkEventType type : {GDK_KEY_PRESS, GDK_KEY_RELEASE}) {
        if (gtk_widget_in_destruction(target) || gtk_widget_get_window(target) == nullptr) {
            break;
        }
        GdkEvent* e = gdk_event_new(type);
        e->key.window = GDK_WINDOW(g_object_ref(gtk_widget_get_window(target)));
        e->key.keyval = keyval;
        e->key.state = state;
        e->key.time = GDK_CURRENT_TIME;
        GdkKeymapKey* keys = nullptr;
        gint n = 0;
        if (gdk_keymap_get_entries_for_keyval(gdk_keymap_get_for_display(display), keyval, &keys,
                                              &n) &&
            n > 0) {
            e->key.hardware_keycode = static_cast<guint16>(keys[0].keycode);
        }
        g_free(keys);
        gdk_event_set_device(e, gdk_seat_get_keyboard(gdk_display_get_default_seat(display)));
        gtk_widget_event(target, e);
        gdk_event_free(e);
    }
    g_object_unref(target);
}

}  // namespace kestrova::gtk_test
