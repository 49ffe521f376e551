/*
 * Lists the on-screen controls as rectangles in the window's coordinates. A depth-first walk from
 * the toplevel classifies each widget it reaches and also asks any drawn view that published a
 * callback for its own areas. Both sources pass through one size filter into the same result.
 * Publications live in a map keyed by widget, and a destroy callback removes them.
 */
#include "features/festive/widgets/cat_obstacles.h"

#include <gtk/gtk.h>

#include <algorithm>
#include <map>
#include <optional>

namespace kestrova::festive {

namespace {

// Main thread only, like the widgets; never destroyed, since widgets may outlive the process's
// static objects.
std::map<GtkWidget*, ClickableRects>& published() {
    static auto* all = new std::map<GtkWidget*, ClickableRects>;
    return *all;
}

// Runs as the view goes away, so the pointer serves only as a map key and is never followed.
void* forget(void* data) {
    published().erase(static_cast<GtkWidget*>(data));
    return nullptr;
}

std::optional<CatControl> classify(GtkWidget* w) {
    if (GTK_IS_ENTRY(w) || GTK_IS_TEXT_VIEW(w)) {
        return CatControl::field;
    }
    if (GTK_IS_BUTTON(w)) {
        return CatControl::button;  // toggle, link, menu and check buttons are buttons too
    }
    // A widget without its own window reports its parent's, and would otherwise be classified by a
    // cursor set for the parent.
    if (gtk_widget_get_has_window(w)) {
        if (GdkWindow* window = gtk_widget_get_window(w)) {
            if (GdkCursor* cursor = gdk_window_get_cursor(window)) {
                const GdkCursorType type = gdk_cursor_get_cursor_type(cursor);
                if (type == GDK_HAND1 || type == GDK_HAND2) {
                    return CatControl::button;
                }
                if (type == GDK_XTERM) {
                    return CatControl::field;
                }
            }
        }
    }
    return std::nullopt;
}

void add(std::vector<CatObstacle>& out, CatObstacle o) {
    if (o.w > 0 && o.h > 0 && catObstacleFits(o.kind, o.w, o.h)) {
        out.push_back(o);
    }
}

// Holds references to the caller's lists, so it must not outlive the scan.
struct Walk {
    GtkWidget* toplevel;
    const std::vector<const Gtk::Widget*>& exclude;
    std::vector<CatObstacle>& out;

    void visit(GtkWidget* w) {
        for (const Gtk::Widget* e : exclude) {
            if (e != nullptr && e->gobj() == w) {
                return;
            }
        }
        // Returning here also skips the children, as it does for excluded widgets.
        if (!gtk_widget_get_mapped(w) || !gtk_widget_is_sensitive(w)) {
            return;
        }
        int x = 0, y = 0;
        const bool placed = gtk_widget_translate_coordinates(w, toplevel, 0, 0, &x, &y);
        // If the position can't be translated, the widget itself is left out but its children are
        // still visited.
        if (placed) {
            if (const auto kind = classify(w)) {
                add(out, {static_cast<double>(x), static_cast<double>(y),
                          static_cast<double>(gtk_widget_get_allocated_width(w)),
                          static_cast<double>(gtk_widget_get_allocated_height(w)), *kind});
            }
            if (const auto it = published().find(w); it != published().end()) {
                // Taken by value, so the shift to window coordinates changes only this copy.
                for (CatObstacle r : it->second()) {
                    r.x += x;
                    r.y += y;
                    add(out, r);
                }
            }
        }
        if (GTK_IS_CONTAINER(w)) {
            // Internal children too (a combo box's button, a spin button's entry).
            gtk_container_forall(
                GTK_CONTAINER(w),
                [](GtkWidget* child, gpointer self) { static_cast<Walk*>(self)->visit(child); },
                this);
        }
    }
};

}  // namespace

// The limits are inclusive: a button 220 wide counts, one of 221 doesn't. A field's width is
// ignored.
bool catObstacleFits(CatControl kind, double w, double h) {
    return kind == CatControl::button ? (w <= 220 && h <= 96) : h <= 200;
}

std::vector<CatObstacle> scanCatObstacles(Gtk::Widget& root,
                                          const std::vector<const Gtk::Widget*>& exclude) {
    std::vector<CatObstacle> out;
    GtkWidget* toplevel = gtk_widget_get_toplevel(root.gobj());
    Walk walk{toplevel, exclude, out};
    walk.visit(toplevel);
    return out;
}

void publishClickableRects(Gtk::Widget& view, ClickableRects rects) {
    GtkWidget* w = view.gobj();
    // Must be read before the next line, where operator[] creates the entry. Publishing again
    // replaces the callback without registering a second destroy notice.
    const bool known = published().contains(w);
    published()[w] = std::move(rects);
    if (!known) {
        view.add_destroy_notify_callback(w, &forget);
    }
}

}  // namespace kestrova::festive
