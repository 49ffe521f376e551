/*
 * Paints one list row partway through a motion, in up to three layers: the row itself, a hairline
 * across its middle and a dispersion effect on top. The caller's paint function supplies the row's
 * picture, while the motion decides which layers appear and how strongly. The layers share one top
 * edge and the optional clip, and the outer save and restore keep both from outlasting the call.
 */
#include "features/home_screen/widgets/row_motion_paint.h"

#include <cmath>

#include "design/widgets/cairo_effects.h"
#include "design/widgets/prism_painters.h"

namespace kestrova::home {

// `room` is the height open to the row now, `full` the height it is drawn at. With y 100, full 60
// and room 20, a centred row starts at 100 + (20 - 60) / 2 = 80, so a clip from 100 to 120 shows
// its middle third.
void paintRowInMotion(
    const Cairo::RefPtr<Cairo::Context>& cr, const RowMotion& motion, double y, double width,
    double room, double full, bool dark, design::Argb ink,
    const std::function<void(const Cairo::RefPtr<Cairo::Context>&, double top)>& paint) {
    if (width <= 0 || full <= 0) {
        return;
    }
    cr->save();
    if (motion.clipped) {
        cr->rectangle(0, y, width, std::max(room, 0.0));
        cr->clip();
    }
    // The plain exit closes towards its top; the others towards their centre.
    const double top = motion.closesToTop ? y - motion.shiftY : y + (room - full) / 2;
    if (motion.opacity > 0) {
        // The row alone, on a surface of its own, so it can be greyed and faded as a whole.
        const int w = static_cast<int>(std::ceil(width));
        const int h = static_cast<int>(std::ceil(full));
        auto image = Cairo::ImageSurface::create(Cairo::FORMAT_ARGB32, w, h);
        {
            // The inner scope ends the row's context before the pixels are worked on; paint gets
            // top 0 because the image is moved into place later.
            auto rowCr = Cairo::Context::create(image);
            paint(rowCr, 0);
        }
        image->flush();
        if (motion.desaturate > 0) {
            design::cairo::applyColorMatrix(image, desaturationMatrix(motion.desaturate));
            image->mark_dirty();
        }
        cr->save();
        // Read from the last call back: the image's centre goes to the origin, is scaled there,
        // then moves to the row's centre. With top 80, full 60 and scaleY 0.5 the row covers 95 to
        // 125.
        cr->translate(width / 2, top + full / 2);
        cr->scale(motion.scaleX, motion.scaleY);
        cr->translate(-width / 2, -full / 2);
        cr->set_source(image, 0, 0);
        cr->paint_with_alpha(motion.opacity);
        cr->restore();
    }
    // The painters go over the faded row without fading themselves.
    if (motion.hairline) {
        const Hairline line = archiveHairline(*motion.hairline, width);
        if (line.halfWidth > 0) {
            const double cx = width / 2;
            const double cy = top + full / 2;
            // Opaque ink at strength 0.5 gives an alpha of 0.16.
            const double alpha = design::alphaOf(ink) / 255.0 * 0.32 * line.strength;
            auto gradient =
                Cairo::LinearGradient::create(cx - line.halfWidth, 0, cx + line.halfWidth, 0);
            const double r = design::redOf(ink) / 255.0;
            const double g = design::greenOf(ink) / 255.0;
            const double b = design::blueOf(ink) / 255.0;
            gradient->add_color_stop_rgba(0, r, g, b, 0);
            gradient->add_color_stop_rgba(0.2, r, g, b, alpha);
            gradient->add_color_stop_rgba(0.8, r, g, b, alpha);
            gradient->add_color_stop_rgba(1, r, g, b, 0);
            cr->rectangle(cx - line.halfWidth, cy - 0.5, line.halfWidth * 2, 1);
            cr->set_source(gradient);
            cr->fill();
        }
    }
    if (motion.dispersion) {
        cr->save();
        cr->translate(0, top);
        design::painters::prismAbsorbDispersion(
            cr, width, full, *motion.dispersion,
            dark ? design::Brightness::dark : design::Brightness::light);
        cr->restore();
    }
    cr->restore();
}

}  // namespace kestrova::home
