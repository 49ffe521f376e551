#include "journeys/drawn_text.h"

#include <dlfcn.h>
#include <pango/pangocairo.h>

#include <utility>

namespace kestrova::journeys {

namespace {

struct DrawnRecording {
    std::function<bool(GtkWidget*)> isWatched;
    std::vector<DrawnFrame> frames;
    // The watched widget's context, origin (device space) and size while it draws, else null.
    cairo_t* drawing = nullptr;
    double originX = 0;
    double originY = 0;
    int width = 0;
    int height = 0;
};

DrawnRecording& drawnRecording() {
    static DrawnRecording r;
    return r;
}

// Every widget's "draw" passes here first: a watched one opens a frame, any other ends it (the
// texts drawn after it are another widget's).
gboolean openDrawnFrame(GSignalInvocationHint*, guint count, const GValue* params, gpointer) {
    DrawnRecording& r = drawnRecording();
    r.drawing = nullptr;
    if (count < 2 || !r.isWatched) {
        return TRUE;
    }
    auto* widget = GTK_WIDGET(g_value_get_object(&params[0]));
    auto* cr = static_cast<cairo_t*>(g_value_get_boxed(&params[1]));
    if (widget != nullptr && cr != nullptr && r.isWatched(widget)) {
        r.frames.emplace_back();
        r.drawing = cr;
        r.originX = 0;
        r.originY = 0;
        cairo_user_to_device(cr, &r.originX, &r.originY);
        r.width = gtk_widget_get_allocated_width(widget);
        r.height = gtk_widget_get_allocated_height(widget);
    }
    return TRUE;
}

}  // namespace

void recordDrawnFrames(std::function<bool(GtkWidget*)> isWatched) {
    static const bool installed = [] {
        // The class holds its signals once it is made.
        g_type_class_unref(g_type_class_ref(GTK_TYPE_WIDGET));
        const guint id = g_signal_lookup("draw", GTK_TYPE_WIDGET);
        g_signal_add_emission_hook(id, 0, openDrawnFrame, nullptr, nullptr);
        return true;
    }();
    (void)installed;
    drawnRecording().isWatched = std::move(isWatched);
}

const std::vector<DrawnFrame>& drawnFrames() {
    return drawnRecording().frames;
}

bool isNoteListCanvas(GtkWidget* widget) {
    GtkWidget* parent = GTK_IS_DRAWING_AREA(widget) ? gtk_widget_get_parent(widget) : nullptr;
    return parent != nullptr && std::string(gtk_widget_get_name(parent)) == "home-note-list";
}

}  // namespace kestrova::journeys

// Every layout the process shows goes through here (this program's definition comes before
// Pango's for the application library too): one shown on a watched widget's context is
// recorded, then Pango draws it.
extern "C" void pango_cairo_show_layout(cairo_t* cr, PangoLayout* layout) {
    using Show = void (*)(cairo_t*, PangoLayout*);
    static const auto show = reinterpret_cast<Show>(dlsym(RTLD_NEXT, "pango_cairo_show_layout"));
    auto& r = kestrova::journeys::drawnRecording();
    if (r.drawing == cr && !r.frames.empty() && cairo_has_current_point(cr)) {
        double x = 0;
        double y = 0;
        cairo_get_current_point(cr, &x, &y);
        cairo_user_to_device(cr, &x, &y);
        x -= r.originX;
        y -= r.originY;
        // A widget drawn after the watched one without a "draw" of its own (a label) shares
        // its context: only what lies inside the watched widget counts.
        if (x >= 0 && y >= 0 && x < r.width && y < r.height) {
            const char* text = pango_layout_get_text(layout);
            r.frames.back().push_back({text != nullptr ? text : "", x, y});
        }
    }
    show(cr, layout);
}
