#include "design/widgets/prism_refract_line.h"

#include <glibmm/main.h>

#include <cmath>

#include "design/widgets/cairo_effects.h"
#include "design/widgets/prism_painters.h"

namespace kestrova::design {

namespace {
constexpr double kGlyph = 13, kGap = 7;
}

PrismRefractLine::PrismRefractLine(std::string text, PrismRefractPalette palette, bool flame)
    : text_(std::move(text)), palette_(palette), flame_(flame) {
    spec_.maxLines = 2;
    addController(loop_);
    addController(fade_);
    onMotionSettingChanged();
}

void PrismRefractLine::setTextSpec(const TextSpec& spec) {
    spec_ = spec;
    spec_.maxLines = 2;
    queue_resize();
}

void PrismRefractLine::onMotionSettingChanged() {
    AppMotion::breathe(loop_, reducedMotion(), kRefractRestingValue);
    ensureTicking();
}

void PrismRefractLine::setText(const std::string& text) {
    if (text == text_) {
        return;
    }
    previous_ = text_;
    text_ = text;
    fade_.forward(0.0);
    ensureTicking();
    queue_resize();
}

void PrismRefractLine::get_preferred_width_vfunc(int& minimum, int& natural) const {
    minimum = static_cast<int>(kGlyph + kGap + 24);
    TextSpec one = spec_;
    one.maxWidth = 0;
    natural = static_cast<int>(
        kGlyph + kGap + measureText(*const_cast<PrismRefractLine*>(this), text_, one).width + 1);
}

void PrismRefractLine::get_preferred_height_vfunc(int& minimum, int& natural) const {
    TextSpec two = spec_;
    two.maxWidth = std::max(1, get_allocated_width()) - kGlyph - kGap;
    const double h = measureText(*const_cast<PrismRefractLine*>(this), text_, two).height;
    minimum = natural = static_cast<int>(std::ceil(std::max(kGlyph, h)));
}

void PrismRefractLine::paintText(const Cairo::RefPtr<Cairo::Context>& cr, const std::string& text,
                                 double x, double width, double height, double opacity) {
    if (opacity <= 0 || width <= 0) {
        return;
    }
    TextSpec spec = spec_;
    spec.maxWidth = width;
    auto layout = makeLayout(*this, text, spec);
    int tw = 0, th = 0;
    layout->get_pixel_size(tw, th);
    const double top = (height - th) / 2;
    const double t = loop_.value();
    const bool dark = isDark();
    cr->save();
    cr->push_group();
    // Source-in through the glyphs: the gradient shows only where the text is.
    cr->move_to(x, top);
    layout->add_to_cairo_context(cr);
    cr->set_source(cairo::linearGradient(refractTextGradient(palette_, dark, x, top, top + th, t)));
    auto* pattern = cr->get_source()->cobj();
    cairo_pattern_set_extend(pattern, CAIRO_EXTEND_REPEAT);
    cr->fill();
    if (auto sheen = refractSheen(palette_, dark, x, top, tw, top + th, t)) {
        cr->move_to(x, top);
        layout->add_to_cairo_context(cr);
        cr->set_source(cairo::linearGradient(*sheen));
        cr->fill();
    }
    cr->pop_group_to_source();
    cr->paint_with_alpha(opacity);
    cr->restore();
}

bool PrismRefractLine::on_draw(const Cairo::RefPtr<Cairo::Context>& cr) {
    const double h = get_allocated_height();
    const double w = get_allocated_width();
    cr->save();
    cr->translate(0, (h - kGlyph) / 2);
    if (flame_) {
        painters::prismFlame(cr, kGlyph, kGlyph, loop_.value(), isDark());
    } else {
        painters::prismFacet(cr, kGlyph, kGlyph, loop_.value(), isDark(), palette_);
    }
    cr->restore();
    const double textX = kGlyph + kGap;
    const double f = fade_.isAnimating() ? fade_.value() : 1.0;
    if (f < 1.0) {
        paintText(cr, previous_, textX, w - textX, h, 1.0 - f);
    }
    paintText(cr, text_, textX, w - textX, h, f);
    return true;
}

// ---- Text settle ---------------------------------------------------------------------------

PrismTextSettle::PrismTextSettle(std::string text, TextSpec spec, Argb color)
    : text_(std::move(text)), spec_(spec), color_(color) {
    addController(controller_);
}

bool PrismTextSettle::settling() const {
    const double t = controller_.value();
    return controller_.isAnimating() && t > 0 && t < 1;
}

void PrismTextSettle::setSettleKey(const std::optional<std::string>& key) {
    const bool play_now = key && key != key_;
    key_ = key;
    if (play_now) {
        play();
    }
}

void PrismTextSettle::play() {
    if (reducedMotion()) {
        return;  // the text stays plain
    }
    controller_.forward(0.0);
    ensureTicking();
}

void PrismTextSettle::playIfShown() {
    if (get_mapped()) {
        play();
    }
}

void PrismTextSettle::on_map() {
    DrawnView::on_map();
    if (!mountedOnce_) {
        mountedOnce_ = true;
        if (key_ && settleOnMount_) {
            // After the first frame, while still shown.
            Glib::signal_idle().connect_once(sigc::mem_fun(*this, &PrismTextSettle::playIfShown));
        }
    }
}

void PrismTextSettle::get_preferred_width_vfunc(int& minimum, int& natural) const {
    minimum = natural = static_cast<int>(
        std::ceil(measureText(*const_cast<PrismTextSettle*>(this), text_, spec_).width));
}

void PrismTextSettle::get_preferred_height_vfunc(int& minimum, int& natural) const {
    minimum = natural = static_cast<int>(
        std::ceil(measureText(*const_cast<PrismTextSettle*>(this), text_, spec_).height));
}

bool PrismTextSettle::on_draw(const Cairo::RefPtr<Cairo::Context>& cr) {
    const double w = get_allocated_width();
    auto layout = makeLayout(*this, text_, spec_);
    int tw = 0, th = 0;
    layout->get_pixel_size(tw, th);
    if (!settling()) {
        drawText(*this, cr, text_, spec_, color_, 0, 0, TextAnchor::topLeft);
        return true;
    }
    const double elapsed = elapsedMs();
    const Brightness b = theme().scheme.brightness;
    // Glow below: the glyphs through the glow gradient, blurred.
    cairo::paintBlurred(
        cr, {0, 0, w, static_cast<double>(th)}, 3, [&](const Cairo::RefPtr<Cairo::Context>& g) {
            g->move_to(0, 0);
            layout->add_to_cairo_context(g);
            g->set_source(cairo::linearGradient(0, 0, tw, 0, settleGradient(tw, elapsed, b, true)));
            g->fill();
        });
    // Tint on top: the text, then the tint gradient source-atop its glyphs.
    cr->save();
    cr->push_group();
    drawText(*this, cr, text_, spec_, color_, 0, 0, TextAnchor::topLeft);
    cr->set_operator(Cairo::OPERATOR_ATOP);
    cr->set_source(cairo::linearGradient(0, 0, tw, 0, settleGradient(tw, elapsed, b, false)));
    cr->paint();
    cr->pop_group_to_source();
    cr->paint();
    cr->restore();
    return true;
}

}  // namespace kestrova::design
