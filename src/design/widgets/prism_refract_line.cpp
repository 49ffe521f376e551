/*
 * Paints text as glyph outlines filled with moving gradients, for two views and for painters that
 * call paintTextSettle themselves. In the refract line one looping value drives both the glyph and
 * the gradient, while a second controller blends the previous text out as the current one comes
 * in. The settling text draws plainly until its controller runs, then passes its layout and
 * elapsed time to paintTextSettle, which keeps no state. Code that starts a controller calls
 * ensureTicking after it, and setters that change the measured size call queue_resize.
 */
#include "design/widgets/prism_refract_line.h"

#include <glibmm/main.h>

#include <algorithm>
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
    // Called here so the loop starts out in the state the current motion setting asks for; in a
    // constructor the call resolves to this class's own version.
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
    // Kept before text_ is overwritten, for on_draw to fade out. If B is still fading in over A
    // when C arrives, B becomes the outgoing text at full opacity and A is gone at once.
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
    // The cast drops the fraction, so the extra 1 keeps room for it: a text 100.4 wide gives
    // 121.4, hence 121, where 120 would be too narrow.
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
    // Both fills go into a group at full strength and the opacity is applied once to the result;
    // fading each fill by itself would change how the sheen covers the gradient.
    cr->push_group();
    // Source-in through the glyphs: the gradient shows only where the text is.
    cr->move_to(x, top);
    layout->add_to_cairo_context(cr);
    cr->set_source(cairo::linearGradient(refractTextGradient(palette_, dark, x, top, top + th, t)));
    auto* pattern = cr->get_source()->cobj();
    // Cairo holds a gradient's end colour past its end points by default; repeating tiles it there
    // instead. The raw pointer stays valid because the context holds the pattern as its source.
    cairo_pattern_set_extend(pattern, CAIRO_EXTEND_REPEAT);
    cr->fill();
    if (auto sheen = refractSheen(palette_, dark, x, top, tw, top + th, t)) {
        // The fill above consumed the path, so the outlines are added again.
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
    // A fade at rest counts as finished, so only the current text is drawn. At 0.25 the old text
    // is painted at 0.75 and the new one over it at 0.25.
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
    // Compared before key_ is replaced. An absent key is stored too, so the same key given after
    // it plays again.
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
    // The idle call runs later, when the view may have been unmapped again.
    if (get_mapped()) {
        play();
    }
}

void PrismTextSettle::on_map() {
    DrawnView::on_map();
    if (!mountedOnce_) {
        // Set on the first map even without a key, so a later hide and show does not play the
        // settle from here; a key that arrives later plays through setSettleKey.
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
    if (!settling()) {
        drawText(*this, cr, text_, spec_, color_, 0, 0, TextAnchor::topLeft);
        return true;
    }
    paintTextSettle(cr, makeLayout(*this, text_, spec_), 0, 0, color_, elapsedMs(),
                    theme().scheme.brightness);
    return true;
}

void paintTextSettle(const Cairo::RefPtr<Cairo::Context>& cr,
                     const Glib::RefPtr<Pango::Layout>& layout, double x, double y, Argb color,
                     double elapsedMs, Brightness brightness) {
    int tw = 0, th = 0;
    layout->get_pixel_size(tw, th);
    // Glow below: the glyphs through the glow gradient, blurred.
    cairo::paintBlurred(cr, {x, y, static_cast<double>(tw), static_cast<double>(th)}, 3,
                        [&](const Cairo::RefPtr<Cairo::Context>& g) {
                            g->move_to(x, y);
                            layout->add_to_cairo_context(g);
                            g->set_source(cairo::linearGradient(
                                x, 0, x + tw, 0, settleGradient(tw, elapsedMs, brightness, true)));
                            g->fill();
                        });
    // Tint on top: the text, then the tint gradient source-atop its glyphs. The group covers the
    // glyphs' ink only (it can reach past the text's logical box), so a settle inside a large
    // canvas stays cheap.
    Pango::Rectangle ink, logical;
    layout->get_pixel_extents(ink, logical);
    const int left = std::min(ink.get_x(), logical.get_x());
    const int top = std::min(ink.get_y(), logical.get_y());
    const int right =
        std::max(ink.get_x() + ink.get_width(), logical.get_x() + logical.get_width());
    const int bottom =
        std::max(ink.get_y() + ink.get_height(), logical.get_y() + logical.get_height());
    cr->save();
    cr->rectangle(std::floor(x + left) - 1, std::floor(y + top) - 1, right - left + 3,
                  bottom - top + 3);
    // The clip comes before the group, because Cairo sizes the group's surface to the clip.
    cr->clip();
    cr->push_group();
    cairo::setColor(cr, color);
    cr->move_to(x, y);
    layout->show_in_cairo_context(cr);
    cr->set_operator(Cairo::OPERATOR_ATOP);
    cr->set_source(
        cairo::linearGradient(x, 0, x + tw, 0, settleGradient(tw, elapsedMs, brightness, false)));
    cr->paint();
    // Ending the group also brings back the operator from before it, so the last paint lays the
    // result over the glow normally instead of atop.
    cr->pop_group_to_source();
    cr->paint();
    cr->restore();
}

}  // namespace kestrova::design
