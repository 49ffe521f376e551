/*
 * Implements a scrollable container that limits its single child to a set width and centres it,
 * leaving the rest as margins. The scroll adjustments and policies set on the column are stored
 * and handed to a scrollable child, so the child does the scrolling while the column only sizes
 * and places it. One helper computes the child's width for both height measuring and allocation,
 * so the two agree. Callers get the widget from the factory at the end.
 */
#include "design/widgets/centred_scroll_column.h"

#include <gtk/gtk.h>

#include <algorithm>

// GtkScrollable's adjustments are interface properties, which a gtkmm class cannot implement; the
// column is a small GObject type of its own, wrapped as a Gtk::Bin.
namespace {

// The parent instance has to come first, so that one pointer serves both as a GtkBin and as this
// type. GObject zeroes the rest, so both adjustment slots start null, as setAdjustment expects.
struct KvCentredColumn {
    GtkBin parent;
    int maxWidth;
    GtkAdjustment* hadjustment;
    GtkAdjustment* vadjustment;
    GtkScrollablePolicy hpolicy;
    GtkScrollablePolicy vpolicy;
};

struct KvCentredColumnClass {
    GtkBinClass parent;
};

enum { kPropHAdjustment = 1, kPropVAdjustment, kPropHPolicy, kPropVPolicy };

GType centredColumnType();
#define KV_CENTRED_COLUMN(o) (G_TYPE_CHECK_INSTANCE_CAST((o), centredColumnType(), KvCentredColumn))

G_DEFINE_TYPE_WITH_CODE(KvCentredColumn, kv_centred_column, GTK_TYPE_BIN,
                        G_IMPLEMENT_INTERFACE(GTK_TYPE_SCROLLABLE, nullptr))

GType centredColumnType() {
    return kv_centred_column_get_type();
}

// The slot owns one reference to its adjustment. Setting the same one again returns early, since
// dropping what may be the last reference could free it before it is taken again.
void setAdjustment(GtkAdjustment*& slot, GtkAdjustment* adjustment) {
    if (slot == adjustment) {
        return;
    }
    if (slot != nullptr) {
        g_object_unref(slot);
    }
    // A newly made adjustment carries a floating reference, and sinking it makes it the slot's
    // own; one already owned elsewhere just gains a reference.
    slot = adjustment != nullptr ? GTK_ADJUSTMENT(g_object_ref_sink(adjustment)) : nullptr;
}

// The child scrolls with the scrolled window's own adjustments and keeps its scroll policies.
void passOn(KvCentredColumn* self) {
    // Runs after a property changes and after a child is added, so the scrolled window and the
    // child may be attached in either order.
    GtkWidget* child = gtk_bin_get_child(GTK_BIN(self));
    if (child == nullptr || !GTK_IS_SCROLLABLE(child)) {
        return;
    }
    g_object_set(child, "hadjustment", self->hadjustment, "vadjustment", self->vadjustment,
                 "hscroll-policy", self->hpolicy, "vscroll-policy", self->vpolicy, nullptr);
}

void centredColumnSetProperty(GObject* object, guint id, const GValue* value, GParamSpec* spec) {
    auto* self = KV_CENTRED_COLUMN(object);
    switch (id) {
        case kPropHAdjustment:
            setAdjustment(self->hadjustment, GTK_ADJUSTMENT(g_value_get_object(value)));
            break;
        case kPropVAdjustment:
            setAdjustment(self->vadjustment, GTK_ADJUSTMENT(g_value_get_object(value)));
            break;
        case kPropHPolicy:
            self->hpolicy = static_cast<GtkScrollablePolicy>(g_value_get_enum(value));
            break;
        case kPropVPolicy:
            self->vpolicy = static_cast<GtkScrollablePolicy>(g_value_get_enum(value));
            break;
        default:
            G_OBJECT_WARN_INVALID_PROPERTY_ID(object, id, spec);
            return;
    }
    passOn(self);
}

void centredColumnGetProperty(GObject* object, guint id, GValue* value, GParamSpec* spec) {
    auto* self = KV_CENTRED_COLUMN(object);
    switch (id) {
        case kPropHAdjustment:
            g_value_set_object(value, self->hadjustment);
            break;
        case kPropVAdjustment:
            g_value_set_object(value, self->vadjustment);
            break;
        case kPropHPolicy:
            g_value_set_enum(value, self->hpolicy);
            break;
        case kPropVPolicy:
            g_value_set_enum(value, self->vpolicy);
            break;
        default:
            G_OBJECT_WARN_INVALID_PROPERTY_ID(object, id, spec);
    }
}

void centredColumnDispose(GObject* object) {
    auto* self = KV_CENTRED_COLUMN(object);
    // Dispose may run more than once; clearing the slots makes a repeat harmless.
    setAdjustment(self->hadjustment, nullptr);
    setAdjustment(self->vadjustment, nullptr);
    G_OBJECT_CLASS(kv_centred_column_parent_class)->dispose(object);
}

void centredColumnAdd(GtkContainer* container, GtkWidget* child) {
    GTK_CONTAINER_CLASS(kv_centred_column_parent_class)->add(container, child);
    passOn(KV_CENTRED_COLUMN(container));
}

void centredColumnRemove(GtkContainer* container, GtkWidget* child) {
    // A view taken out lets go of the scrolled window's adjustments: it would otherwise go on
    // setting their range beside the view that replaces it.
    if (GTK_IS_SCROLLABLE(child)) {
        // Has to come before the parent's remove, which may drop the last reference to the child.
        g_object_set(child, "hadjustment", nullptr, "vadjustment", nullptr, nullptr);
    }
    GTK_CONTAINER_CLASS(kv_centred_column_parent_class)->remove(container, child);
}

void centredColumnPreferredWidth(GtkWidget* widget, int* minimum, int* natural) {
    *minimum = *natural = 0;
    GtkWidget* child = gtk_bin_get_child(GTK_BIN(widget));
    if (child != nullptr && gtk_widget_get_visible(child)) {
        gtk_widget_get_preferred_width(child, minimum, natural);
    }
    // Asking for exactly the cap makes the column take min(available, cap).
    *natural = std::max(*minimum, KV_CENTRED_COLUMN(widget)->maxWidth);
}

void centredColumnPreferredHeight(GtkWidget* widget, int* minimum, int* natural) {
    *minimum = *natural = 0;
    GtkWidget* child = gtk_bin_get_child(GTK_BIN(widget));
    if (child != nullptr && gtk_widget_get_visible(child)) {
        gtk_widget_get_preferred_height(child, minimum, natural);
    }
}

int columnWidth(KvCentredColumn* self, int available) {
    GtkWidget* child = gtk_bin_get_child(GTK_BIN(self));
    int minimum = 0;
    int natural = 0;
    if (child != nullptr) {
        gtk_widget_get_preferred_width(child, &minimum, &natural);
    }
    // Takes the cap or the available width, whichever is less, but widens to the child's minimum
    // where there is room. With a cap of 720 and 1000 available, a minimum of 300 gives 720 and a
    // minimum of 800 gives 800; with 600 available both give 600. The result never exceeds the
    // available width, so the margins cannot go negative.
    return std::max(std::min(available, self->maxWidth), std::min(minimum, available));
}

void centredColumnPreferredHeightForWidth(GtkWidget* widget, int width, int* minimum,
                                          int* natural) {
    *minimum = *natural = 0;
    GtkWidget* child = gtk_bin_get_child(GTK_BIN(widget));
    if (child != nullptr && gtk_widget_get_visible(child)) {
        // Measured at the width the child will really get: text wrapped at 720 can need more
        // height than at the full 1000, and measuring at 1000 would ask for too little.
        gtk_widget_get_preferred_height_for_width(
            child, columnWidth(KV_CENTRED_COLUMN(widget), width), minimum, natural);
    }
}

void centredColumnSizeAllocate(GtkWidget* widget, GtkAllocation* allocation) {
    gtk_widget_set_allocation(widget, allocation);
    if (gtk_widget_get_realized(widget)) {
        // Before realize there is no window to move; realize later creates it from the allocation
        // stored above.
        gdk_window_move_resize(gtk_widget_get_window(widget), allocation->x, allocation->y,
                               allocation->width, allocation->height);
    }
    GtkWidget* child = gtk_bin_get_child(GTK_BIN(widget));
    if (child == nullptr || !gtk_widget_get_visible(child)) {
        return;
    }
    // An odd leftover puts the spare pixel on the right: 1001 wide with a 720 column leaves 281,
    // so the child starts at 140.
    const int width = columnWidth(KV_CENTRED_COLUMN(widget), allocation->width);
    // In the column's own window, so relative to its corner.
    GtkAllocation inner{(allocation->width - width) / 2, 0, width, allocation->height};
    gtk_widget_size_allocate(child, &inner);
}

void centredColumnRealize(GtkWidget* widget) {
    GtkAllocation allocation;
    gtk_widget_get_allocation(widget, &allocation);
    gtk_widget_set_realized(widget, TRUE);
    GdkWindowAttr attributes{};
    attributes.x = allocation.x;
    attributes.y = allocation.y;
    attributes.width = allocation.width;
    attributes.height = allocation.height;
    attributes.window_type = GDK_WINDOW_CHILD;
    attributes.wclass = GDK_INPUT_OUTPUT;
    attributes.visual = gtk_widget_get_visual(widget);
    // The wheel and touchpad over the margins scroll the column; the scrolled window above
    // takes them as they bubble up.
    attributes.event_mask = gtk_widget_get_events(widget) | GDK_EXPOSURE_MASK | GDK_SCROLL_MASK |
                            GDK_SMOOTH_SCROLL_MASK | GDK_BUTTON_PRESS_MASK |
                            GDK_BUTTON_RELEASE_MASK | GDK_TOUCH_MASK;
    GdkWindow* window = gdk_window_new(gtk_widget_get_parent_window(widget), &attributes,
                                       GDK_WA_X | GDK_WA_Y | GDK_WA_VISUAL);
    gtk_widget_set_window(widget, window);
    // Registering routes the window's events to this widget; GtkWidget's default unrealize undoes
    // this and destroys the window.
    gtk_widget_register_window(widget, window);
}

gboolean centredColumnDraw(GtkWidget* widget, cairo_t* cr) {
    // Fills the whole allocation, margins included, before the parent class draws the child over
    // it.
    gtk_render_background(gtk_widget_get_style_context(widget), cr, 0, 0,
                          gtk_widget_get_allocated_width(widget),
                          gtk_widget_get_allocated_height(widget));
    return GTK_WIDGET_CLASS(kv_centred_column_parent_class)->draw(widget, cr);
}

void kv_centred_column_class_init(KvCentredColumnClass* klass) {
    auto* object = G_OBJECT_CLASS(klass);
    object->set_property = centredColumnSetProperty;
    object->get_property = centredColumnGetProperty;
    object->dispose = centredColumnDispose;
    g_object_class_override_property(object, kPropHAdjustment, "hadjustment");
    g_object_class_override_property(object, kPropVAdjustment, "vadjustment");
    g_object_class_override_property(object, kPropHPolicy, "hscroll-policy");
    g_object_class_override_property(object, kPropVPolicy, "vscroll-policy");
    auto* widget = GTK_WIDGET_CLASS(klass);
    widget->get_preferred_width = centredColumnPreferredWidth;
    widget->get_preferred_height = centredColumnPreferredHeight;
    widget->get_preferred_height_for_width = centredColumnPreferredHeightForWidth;
    widget->size_allocate = centredColumnSizeAllocate;
    widget->realize = centredColumnRealize;
    widget->draw = centredColumnDraw;
    // Styled as the viewport it stands in for.
    gtk_widget_class_set_css_name(widget, "viewport");
    auto* container = GTK_CONTAINER_CLASS(klass);
    container->add = centredColumnAdd;
    container->remove = centredColumnRemove;
}

void kv_centred_column_init(KvCentredColumn* self) {
    // GtkBin turns this off by default. It must be on because realize creates a window of the
    // column's own, and the child is placed relative to that window.
    gtk_widget_set_has_window(GTK_WIDGET(self), TRUE);
    // Practically no cap until the factory stores the real one.
    self->maxWidth = G_MAXINT / 2;
    self->hpolicy = GTK_SCROLL_MINIMUM;
    self->vpolicy = GTK_SCROLL_MINIMUM;
}

}  // namespace

namespace kestrova::design {

Gtk::Bin* makeCentredScrollColumn(int maxWidth) {
    auto* column = static_cast<KvCentredColumn*>(g_object_new(centredColumnType(), nullptr));
    // The cap is not a GObject property and setting it queues no resize, so it is stored here,
    // before the widget is first measured.
    column->maxWidth = maxWidth;
    // A managed widget is owned by the container it is added to, so the caller adds it to one
    // rather than deleting it.
    return Gtk::manage(Glib::wrap(GTK_BIN(column)));
}

}  // namespace kestrova::design
