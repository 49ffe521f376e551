/*
 * Paints a folder's dot and, while the shared clock reports progress for that folder, an animated
 * form of it. Mapping the widget or calling `follow` tries to start a frame tick; the tick only
 * queues redraws and ends itself once the clock reports nothing, and unmapping or destruction
 * removes it early. Each draw asks the clock again, so no animation state is kept here.
 */
#include "features/home_screen/widgets/folder_arrival_icon.h"

#include <cmath>

#include "design/prism/prism_tokens.h"
#include "design/widgets/cairo_effects.h"
#include "design/widgets/theme_runtime.h"

namespace kestrova::home {

namespace {

constexpr double kDotRadius = 5;

}  // namespace

FolderArrivalIcon::FolderArrivalIcon(std::int64_t riverId, design::Argb color,
                                     std::shared_ptr<FolderArrivalClock> clock)
    : riverId_(riverId), color_(color), clock_(std::move(clock)) {
    set_size_request(kBoxSize, kBoxSize);
    set_valign(Gtk::ALIGN_CENTER);
    set_name("folder-arrival-icon-" + std::to_string(riverId));
    // It only draws (into the row's window): a window of its own in every folder row was a
    // quarter of the windows the first screen realizes and places.
    set_has_window(false);
}

FolderArrivalIcon::~FolderArrivalIcon() {
    stopTicking();
}

void FolderArrivalIcon::follow() {
    // A second call while ticking must stop here: another callback's id would overwrite the first,
    // which could then no longer be removed. An unmapped icon is turned away too, and `on_map`
    // tries again.
    if (!clock_ || tick_ != 0 || !get_mapped()) {
        return;
    }
    if (!clock_->progress(riverId_, g_get_monotonic_time())) {
        return;
    }
    tick_ = gtk_widget_add_tick_callback(
        GTK_WIDGET(gobj()),
        [](GtkWidget*, GdkFrameClock*, gpointer data) -> gboolean {
            auto* self = static_cast<FolderArrivalIcon*>(data);
            self->queue_draw();
            // The redraw is queued before this check, so the frame on which progress runs out is
            // still painted, as the plain dot. The id is cleared because the return value removes
            // the callback; a stale id would block `follow` and be removed twice.
            if (!self->clock_->progress(self->riverId_, g_get_monotonic_time())) {
                self->tick_ = 0;
                return G_SOURCE_REMOVE;
            }
            return G_SOURCE_CONTINUE;
        },
        this, nullptr);
}

void FolderArrivalIcon::stopTicking() {
    if (tick_ != 0) {
        gtk_widget_remove_tick_callback(GTK_WIDGET(gobj()), tick_);
        tick_ = 0;
    }
}

void FolderArrivalIcon::on_map() {
    // The base class goes first because `follow` tests `get_mapped()`.
    Gtk::DrawingArea::on_map();
    follow();
}

void FolderArrivalIcon::on_unmap() {
    stopTicking();
    Gtk::DrawingArea::on_unmap();
}

bool FolderArrivalIcon::on_draw(const Cairo::RefPtr<Cairo::Context>& cr) {
    const double cx = get_allocated_width() / 2.0;
    const double cy = get_allocated_height() / 2.0;
    const std::optional<double> t =
        clock_ ? clock_->progress(riverId_, g_get_monotonic_time()) : std::nullopt;
    if (!t) {
        cr->arc(cx, cy, kDotRadius, 0, 2 * M_PI);
        design::cairo::setColor(cr, color_);
        cr->fill();
        return true;
    }
    const bool dark = design::ThemeRuntime::instance().drawn().isDark();
    // The glow: a soft circle in the folder colour behind the icon.
    const double glow = arrivalGlowOpacity(*t, dark);
    if (glow > 0) {
        // Half the side as corner radius turns the 18-pixel square into a circle of radius 9.
        const double half = FolderArrivalIcon::kIconSize / 2.0;
        design::cairo::boxShadow(cr, cx - half, cy - half, kIconSize, kIconSize, half,
                                 design::withOpacity(color_, glow), 0, 0, 12.6, 1.44);
    }
    // Reduced motion keeps the glow but leaves out the pulse and the sweep.
    if (design::ThemeRuntime::reducedMotion()) {
        cr->arc(cx, cy, kDotRadius, 0, 2 * M_PI);
        design::cairo::setColor(cr, color_);
        cr->fill();
        return true;
    }
    const double scale = arrivalScale(*t);
    cr->save();
    // Moving the origin to the centre before scaling makes the dot grow about its own middle.
    cr->translate(cx, cy);
    cr->scale(scale, scale);
    cr->arc(0, 0, kDotRadius, 0, 2 * M_PI);
    // The band crosses the icon's box from its top-left to its bottom-right corner.
    const double size = kIconSize;
    // The shift is a fraction of the icon's size, added to x and y alike: 0.5 gives 9, moving the
    // line from (-9, -9)–(9, 9) to (0, 0)–(18, 18).
    const double shift = arrivalShift(*t) * size;
    auto gradient = Cairo::LinearGradient::create(-size / 2 + shift, -size / 2 + shift,
                                                  size / 2 + shift, size / 2 + shift);
    const auto spectrum =
        design::prismSpectrumColors(dark ? design::Brightness::dark : design::Brightness::light);
    for (const ArrivalGradientStop& stop : arrivalGradient(color_, spectrum)) {
        gradient->add_color_stop_rgba(
            stop.offset, design::redOf(stop.color) / 255.0, design::greenOf(stop.color) / 255.0,
            design::blueOf(stop.color) / 255.0, design::alphaOf(stop.color) / 255.0);
    }
    cr->set_source(gradient);
    cr->fill();
    cr->restore();
    return true;
}

}  // namespace kestrova::home
