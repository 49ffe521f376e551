#include "design/widgets/layer_overlay.h"

#include <gtk/gtk.h>

#include <algorithm>
#include <vector>

namespace kestrova::design {

namespace {

struct Layers {
    GtkWidget* main = nullptr;
    std::vector<GtkWidget*> layers;
};

std::vector<GtkWidget*> layersOf(GtkOverlay* overlay) {
    Layers found{gtk_bin_get_child(GTK_BIN(overlay)), {}};
    gtk_container_forall(
        GTK_CONTAINER(overlay),
        +[](GtkWidget* child, gpointer data) {
            auto* self = static_cast<Layers*>(data);
            if (child != self->main) {
                self->layers.push_back(child);
            }
        },
        &found);
    return found.layers;
}

// Where GtkOverlay puts the layer: its window (margins outside it) and the allocation it gives
// the layer inside that window.
struct Placement {
    GdkRectangle window{0, 0, 1, 1};
    GtkAllocation inside{0, 0, 1, 1};
};

bool placementOf(GtkOverlay* overlay, GtkWidget* layer, const GdkRectangle& at, Placement& out) {
    GdkRectangle wanted{0, 0, 1, 1};
    gboolean placed = FALSE;
    g_signal_emit_by_name(overlay, "get-child-position", layer, &wanted, &placed);
    if (!placed) {
        return false;
    }
    const int left = gtk_widget_get_margin_start(layer);
    const int right = gtk_widget_get_margin_end(layer);
    const int top = gtk_widget_get_margin_top(layer);
    const int bottom = gtk_widget_get_margin_bottom(layer);
    out.inside = {-left, -top, wanted.width, wanted.height};
    out.window = {at.x + wanted.x + left, at.y + wanted.y + top,
                  std::max(wanted.width - left - right, 1),
                  std::max(wanted.height - top - bottom, 1)};
    return true;
}

bool sameRect(const GdkRectangle& a, const GdkRectangle& b) {
    return a.x == b.x && a.y == b.y && a.width == b.width && a.height == b.height;
}

}  // namespace

bool LayerOverlay::layersInPlace(const Gtk::Allocation& allocation) {
    if (!get_mapped() || !sameRect(*get_allocation().gobj(), *allocation.gobj())) {
        return false;
    }
    GdkWindow* own = gtk_widget_get_window(GTK_WIDGET(gobj()));
    for (GtkWidget* layer : layersOf(gobj())) {
        // Each layer lives in a window the overlay made for it, its parent window.
        GdkWindow* window = gtk_widget_get_parent_window(layer);
        if (window == nullptr || window == own) {
            return false;
        }
        const bool visible = gtk_widget_get_visible(layer) != 0;
        if (visible != (gdk_window_is_visible(window) != 0)) {
            return false;
        }
        if (visible) {
            Placement placement;
            if (!placementOf(gobj(), layer, *allocation.gobj(), placement)) {
                return false;
            }
        }
    }
    return true;
}

void LayerOverlay::on_size_allocate(Gtk::Allocation& allocation) {
    if (!layersInPlace(allocation)) {
        Gtk::Overlay::on_size_allocate(allocation);
        return;
    }
    // The layers' windows stay as they are, in their stacking; a layer that grew or moved (a
    // finder's list taking more rows) has its own window moved, which repaints what it covered
    // and covers, not the layers around it. Only what asked for a new layout is allocated again
    // (GTK skips a child whose allocation and request did not change).
    set_allocation(allocation);
    GdkRectangle clip = *allocation.gobj();
    if (Gtk::Widget* main = get_child(); main != nullptr && main->get_visible()) {
        main->size_allocate(allocation);
        GtkAllocation childClip;
        gtk_widget_get_clip(main->gobj(), &childClip);
        gdk_rectangle_union(&clip, &childClip, &clip);
    }
    for (GtkWidget* layer : layersOf(gobj())) {
        Placement placement;
        if (gtk_widget_get_visible(layer) &&
            placementOf(gobj(), layer, *allocation.gobj(), placement)) {
            GdkWindow* window = gtk_widget_get_parent_window(layer);
            GdkRectangle now{0, 0, 0, 0};
            gdk_window_get_geometry(window, &now.x, &now.y, &now.width, &now.height);
            if (!sameRect(placement.window, now)) {
                gdk_window_move_resize(window, placement.window.x, placement.window.y,
                                       placement.window.width, placement.window.height);
            }
            gtk_widget_size_allocate(layer, &placement.inside);
        }
    }
    gtk_widget_set_clip(GTK_WIDGET(gobj()), &clip);
}

}  // namespace kestrova::design
