/*
 * Draws three strokes whose levels set both their opacity and their height, and keeps the wave
 * moving while animations are allowed. The levels are worked out at each draw from the current
 * values of two controllers. The motion setting is read at construction, at each map and when it
 * changes, and that reading starts or stops both controllers together.
 */
#include "design/widgets/kestrova_loader.h"

#include <cmath>

#include "design/widgets/cairo_effects.h"
#include "design/widgets/loader_levels.h"

namespace kestrova::design {

void paintKestrovaLoader(const Cairo::RefPtr<Cairo::Context>& cr, double width, double height,
                         design::Argb color, const std::array<double, 3>& levels) {
    const design::Rgba rgba = design::toRgba(color);
    cr->save();
    // From here on coordinates are in design units: a 24 px box scales the 48-unit mark by 0.5.
    cr->scale(width / kLoaderDesignBox, height / kLoaderDesignBox);
    cr->set_antialias(Cairo::ANTIALIAS_DEFAULT);
    const auto& strokes = loaderStrokes();
    for (int i = 0; i < 3; ++i) {
        const double level = levels[i];
        cr->save();
        // Cairo applies the last transform first, so the outline moves its middle to zero, is
        // stretched and moves back. At level 0, y = 7 becomes 24 + (7 - 24) * 0.94 = 8.02.
        cr->translate(0, kLoaderDesignBox / 2);
        cr->scale(1, loaderStrokeScaleY(level));
        cr->translate(0, -kLoaderDesignBox / 2);
        const auto& outline = strokes[i];
        cr->move_to(outline.front().x, outline.front().y);
        for (std::size_t p = 1; p < outline.size(); ++p) {
            cr->line_to(outline[p].x, outline[p].y);
        }
        cr->close_path();
        cr->set_source_rgba(rgba.r, rgba.g, rgba.b, loaderStrokeOpacity(rgba.a, level));
        cr->fill();
        cr->restore();
    }
    cr->restore();
}

KestrovaLoader::KestrovaLoader(double size, std::optional<design::Argb> color, bool startFull)
    : size_(size),
      color_(color),
      startFull_(startFull),
      cycle_(kLoaderPeriodSeconds),
      blend_(kLoaderStartFullSeconds) {
    addController(cycle_);
    addController(blend_);
    set_size_request(static_cast<int>(std::ceil(size)), static_cast<int>(std::ceil(size)));
    get_accessible()->set_name("Loading");
    // The view is not mapped yet, so this sets the controllers' state and ticking waits for
    // on_map.
    readMotionSetting();
}

KestrovaLoader::~KestrovaLoader() = default;

void KestrovaLoader::setColor(std::optional<design::Argb> color) {
    if (color != color_) {
        color_ = color;
        queue_draw();
    }
}

std::array<double, 3> KestrovaLoader::currentLevels() const {
    std::optional<double> blend;
    // blend_ runs in either case; without startFull_ its value is not passed on, and the wave
    // shows from the first frame.
    if (startFull_) {
        blend = blend_.value();
    }
    return loaderLevels(cycle_.value(), reducedMotion_, blend);
}

void KestrovaLoader::advance(double seconds) {
    cycle_.tick(seconds);
    blend_.tick(seconds);
    queue_draw();
}

void KestrovaLoader::readMotionSetting() {
    reducedMotion_ = reducedMotion();
    if (reducedMotion_) {
        cycle_.stop();  // stands where it is; every stroke is drawn at full strength
        blend_.stop();
        return;
    }
    // A cycle already running is left alone, so a loader that is hidden and shown again goes on
    // from where it stood.
    if (!cycle_.isAnimating()) {
        cycle_.repeat(false);
        // The blend measures the run that begins now; before its first tick it reads 0.
        blend_.forward(0.0);
    }
    ensureTicking();
}

void KestrovaLoader::on_map() {
    // Read before the base class maps the view, so that its ensureTicking finds the controllers
    // already running.
    readMotionSetting();
    DrawnView::on_map();
}

void KestrovaLoader::onMotionSettingChanged() {
    readMotionSetting();
}

bool KestrovaLoader::on_draw(const Cairo::RefPtr<Cairo::Context>& cr) {
    const double w = get_allocated_width();
    const double h = get_allocated_height();
    // The loader keeps its square in the middle of whatever it is given.
    const double side = std::min({w, h, size_});
    cr->save();
    // With size_ 32 in a 100 x 40 allocation, side is 32 and the origin moves to (34, 4).
    cr->translate((w - side) / 2, (h - side) / 2);
    paintKestrovaLoader(cr, side, side, color_.value_or(theme().scheme.onSurface), currentLevels());
    cr->restore();
    return true;
}

void KestrovaLoader::get_preferred_width_vfunc(int& minimum, int& natural) const {
    minimum = natural = static_cast<int>(std::ceil(size_));
}

void KestrovaLoader::get_preferred_height_vfunc(int& minimum, int& natural) const {
    minimum = natural = static_cast<int>(std::ceil(size_));
}

}  // namespace kestrova::design
