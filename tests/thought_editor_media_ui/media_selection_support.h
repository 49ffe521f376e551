// A document view over an editor with the media widgets, next to a second focusable widget, and
// clicks delivered to a widget as the window system would.
#pragma once

#include <gtkmm/entry.h>

#include "design/widgets/theme_runtime.h"
#include "features/thought_editor/view/ui/block_drag_controller.h"
#include "media_widgets_support.h"

namespace kestrova::media {
namespace {

class MediaSelectionTest : public MediaWidgetsTest {};

// The window as drawn on the display (the cards stay in their editor).
Glib::RefPtr<Gdk::Pixbuf> windowShot(Gtk::Window& window) {
    window.queue_draw();
    pumpUntil([] { return false; }, std::chrono::milliseconds(150));
    return Gdk::Pixbuf::create(window.get_window(), 0, 0, window.get_allocated_width(),
                               window.get_allocated_height());
}

// A note of the line "First" (node "p"), `blocks`, and the line "Last" (node "q").
Document betweenTwoLines(std::vector<BlockPtr> blocks) {
    std::vector<BlockPtr> all;
    all.push_back(thought_editor::makeParagraph(thought_editor::AttributedText::fromUtf8("First"),
                                                "paragraph", "p"));
    all.insert(all.end(), blocks.begin(), blocks.end());
    all.push_back(thought_editor::makeParagraph(thought_editor::AttributedText::fromUtf8("Last"),
                                                "paragraph", "q"));
    return Document(std::move(all));
}

struct EditorWindow {
    EditorWindow(Editor& editor, MediaEmbeds& media) : view(editor, hooksFor(media)) {
        window.set_default_size(800, 700);
        box.pack_start(other, false, false);
        box.pack_start(view, true, true);
        window.add(box);
        window.show_all();
        // Keyboard focus reaches the view only once its window is the active one.
        window.present();
        pumpUntil([this] { return window.is_active(); }, std::chrono::seconds(3));
    }
    static thought_editor::view::DocumentViewHooks hooksFor(MediaEmbeds& media) {
        thought_editor::view::DocumentViewHooks hooks;
        hooks.createMediaWidget = [&media](const BlockPtr& block) { return media.create(block); };
        hooks.updateMediaWidget = [&media](Gtk::Widget& w, const BlockPtr& b) {
            return media.update(w, b);
        };
        return hooks;
    }

    Gtk::Window window;
    Gtk::Box box{Gtk::ORIENTATION_VERTICAL, 0};
    Gtk::Entry other;
    thought_editor::view::DocumentView view;
};

void sendButton(Gtk::Widget& widget, GdkEventType type, double x, double y) {
    GdkEvent* event = gdk_event_new(type);
    event->button.window = GDK_WINDOW(g_object_ref(widget.get_window()->gobj()));
    event->button.button = 1;
    event->button.x = x;
    event->button.y = y;
    event->button.time = GDK_CURRENT_TIME;
    gdk_event_set_device(event, gdk_seat_get_pointer(gdk_display_get_default_seat(
                                    gdk_window_get_display(event->button.window))));
    event->button.x_root = x;
    event->button.y_root = y;
    int ox = 0;
    int oy = 0;
    gdk_window_get_origin(event->button.window, &ox, &oy);
    event->button.x_root += ox;
    event->button.y_root += oy;
    gtk_widget_event(GTK_WIDGET(widget.gobj()), event);
    gdk_event_free(event);
}

void sendMotion(Gtk::Widget& widget, double x, double y) {
    GdkEvent* event = gdk_event_new(GDK_MOTION_NOTIFY);
    event->motion.window = GDK_WINDOW(g_object_ref(widget.get_window()->gobj()));
    int ox = 0;
    int oy = 0;
    gdk_window_get_origin(event->motion.window, &ox, &oy);
    event->motion.x = x;
    event->motion.y = y;
    event->motion.x_root = x + ox;
    event->motion.y_root = y + oy;
    event->motion.time = GDK_CURRENT_TIME;
    gdk_event_set_device(event, gdk_seat_get_pointer(gdk_display_get_default_seat(
                                    gdk_window_get_display(event->motion.window))));
    // Through the main loop's dispatch, so that it reaches the parents too.
    gtk_main_do_event(event);
    gdk_event_free(event);
}

// The cells of a row: the event boxes around its pictures.
void collectCells(Gtk::Widget& root, std::vector<Gtk::Widget*>& cells) {
    if (dynamic_cast<MediaImageView*>(&root) != nullptr) {
        cells.push_back(root.get_parent());
        return;
    }
    if (auto* container = dynamic_cast<Gtk::Container*>(&root)) {
        for (Gtk::Widget* child : container->get_children()) {
            collectCells(*child, cells);
        }
    }
}

// A release dispatched as the main loop would (the editor around the widget hears it too).
void sendRelease(Gtk::Widget& widget, double x, double y) {
    GdkEvent* event = gdk_event_new(GDK_BUTTON_RELEASE);
    event->button.window = GDK_WINDOW(g_object_ref(widget.get_window()->gobj()));
    event->button.button = 1;
    event->button.x = x;
    event->button.y = y;
    int ox = 0;
    int oy = 0;
    gdk_window_get_origin(event->button.window, &ox, &oy);
    event->button.x_root = x + ox;
    event->button.y_root = y + oy;
    event->button.time = GDK_CURRENT_TIME;
    gdk_event_set_device(event, gdk_seat_get_pointer(gdk_display_get_default_seat(
                                    gdk_window_get_display(event->button.window))));
    gtk_main_do_event(event);
    gdk_event_free(event);
}

// A press and its release at (x, y) of the widget's window.
void click(Gtk::Widget& widget, double x, double y) {
    sendButton(widget, GDK_BUTTON_PRESS, x, y);
    sendButton(widget, GDK_BUTTON_RELEASE, x, y);
}

}  // namespace
}  // namespace kestrova::media
