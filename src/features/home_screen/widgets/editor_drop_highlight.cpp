/*
 * Draws a rounded, accent-coloured rectangle over the drop zone and animates it between zones.
 * setZone() records the zone and starts a frame callback that moves the shown rectangle and
 * opacity towards their targets, and on_draw() paints whatever they hold at that frame. A nonzero
 * tick id means an animation is running; drawing, hiding and the destructor all depend on it.
 */
#include "features/home_screen/widgets/editor_drop_highlight.h"

#include <algorithm>
#include <cmath>

#include "design/widgets/theme_runtime.h"

namespace kestrova::home {

namespace {

constexpr double kChangeMicros = 120000;

DropHighlightRect mix(const DropHighlightRect& a, const DropHighlightRect& b, double t) {
    const auto at = [t](double from, double to) { return from + (to - from) * t; };
    return {at(a.x, b.x), at(a.y, b.y), at(a.width, b.width), at(a.height, b.height),
            at(a.radius, b.radius)};
}

}  // namespace

EditorDropHighlight::EditorDropHighlight() {
    set_name("editor-drop-highlight");
}

EditorDropHighlight::~EditorDropHighlight() {
    // The frame callback captures this, so it must not outlive the widget.
    if (tick_ != 0)
        remove_tick_callback(tick_);
}

DropHighlightRect EditorDropHighlight::targetRect() const {
    // While fading out there is no current zone, so the last one keeps the rectangle in place.
    const auto zone = zone_ ? zone_ : lastZone_;
    if (!zone)
        return shown_;
    return dropHighlightRect(*zone, get_allocated_width(), get_allocated_height());
}

void EditorDropHighlight::setZone(std::optional<EditorPaneDropZone> zone) {
    if (zone == zone_)
        return;
    // Read before the zone is replaced. A highlight caught halfway through fading out does not
    // count as appearing, so it slides on from where it is.
    const bool appearing = !zone_ && opacity_ <= 0.001;
    zone_ = zone;
    if (zone)
        lastZone_ = zone;
    if (tick_ != 0) {
        remove_tick_callback(tick_);
        tick_ = 0;
    }
    const DropHighlightRect target = targetRect();
    const double targetOpacity = zone ? 1.0 : 0.0;
    if (appearing)
        shown_ = target;  // a highlight coming in only fades; it has nowhere to slide from
    if (design::ThemeRuntime::reducedMotion() || !get_mapped()) {
        // Reduced motion keeps the fade's end state and drops the slide.
        shown_ = target;
        opacity_ = targetOpacity;
        queue_draw();
        return;
    }
    const DropHighlightRect from = shown_;
    const double fromOpacity = opacity_;
    const gint64 began = g_get_monotonic_time();
    tick_ = add_tick_callback(
        [this, from, fromOpacity, targetOpacity, began](const Glib::RefPtr<Gdk::FrameClock>&) {
            // Halfway, at 60 ms, t is 0.5: the slide has covered 1 - 0.125 = 0.875 of its way and
            // the fade 0.5. The target is worked out anew each frame, so a resize during the slide
            // is followed.
            const double t = std::min(1.0, (g_get_monotonic_time() - began) / kChangeMicros);
            // The slide eases out (cubic); the fade is even.
            shown_ = mix(from, targetRect(), 1 - std::pow(1 - t, 3));
            opacity_ = fromOpacity + (targetOpacity - fromOpacity) * t;
            queue_draw();
            if (t < 1)
                return true;
            // Returning false makes GTK drop the callback, so the id is cleared first and nothing
            // tries to remove it again.
            tick_ = 0;
            if (hideWhenFaded_) {
                hideWhenFaded_ = false;
                hide();
            }
            return false;
        });
}

void EditorDropHighlight::setTakesDrags(bool takes) {
    // Hiding at once would cut a running animation short, so the last frame does it instead;
    // taking drags again cancels that.
    hideWhenFaded_ = !takes && tick_ != 0;
    if (takes)
        show();
    else if (tick_ == 0)
        hide();
}

bool EditorDropHighlight::on_draw(const Cairo::RefPtr<Cairo::Context>& cr) {
    if (opacity_ <= 0.001 || !lastZone_)
        return true;
    // Settled highlights follow the pane's size.
    const DropHighlightRect r = tick_ == 0 ? targetRect() : shown_;
    Gdk::RGBA accent;
    if (!get_style_context()->lookup_color("theme_selected_bg_color", accent))
        accent.set_rgba(0.2, 0.4, 0.9, 1);
    // A half (a new pane) is drawn stronger than the whole pane.
    const bool half = lastZone_ != EditorPaneDropZone::center;
    const double fill = half ? 0.14 : 0.06;
    // Corners can't exceed half of either side: a radius of 12 on a box 16 high becomes 8.
    const double radius = std::min({r.radius, r.width / 2, r.height / 2});
    if (radius < 0 || r.width <= 0 || r.height <= 0)
        return true;
    cr->begin_new_sub_path();
    // Cairo joins the four corner arcs with straight edges, clockwise from the top right.
    cr->arc(r.x + r.width - radius, r.y + radius, radius, -M_PI / 2, 0);
    cr->arc(r.x + r.width - radius, r.y + r.height - radius, radius, 0, M_PI / 2);
    cr->arc(r.x + radius, r.y + r.height - radius, radius, M_PI / 2, M_PI);
    cr->arc(r.x + radius, r.y + radius, radius, M_PI, 3 * M_PI / 2);
    cr->close_path();
    cr->set_source_rgba(accent.get_red(), accent.get_green(), accent.get_blue(), fill * opacity_);
    // Keeps the path for the outline stroked below.
    cr->fill_preserve();
    cr->set_source_rgba(accent.get_red(), accent.get_green(), accent.get_blue(),
                        (half ? 1.0 : 0.9) * opacity_);
    cr->set_line_width(1.4);
    cr->stroke();
    return true;
}

}  // namespace kestrova::home
