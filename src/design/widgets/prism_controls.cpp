/*
 * Implements three Cairo-drawn controls: a turning ring, a pill with a dot and two texts, and a
 * push button with a moving wash. The draw code reads the current values of the registered
 * animation controllers and keeps no clock of its own. In the button, changes to the action, the
 * sweeping flag and the motion setting meet in syncSweep, so the wash's state is decided in one
 * place; tap works apart from that and drives the fade.
 */
#include "design/widgets/prism_controls.h"

#include <gdk/gdkkeysyms.h>
#include <pangomm/layout.h>

#include <cmath>

#include "design/prism/prism_tokens.h"
#include "design/widgets/cairo_effects.h"
#include "design/widgets/prism_painters.h"
#include "design/widgets/text_painter.h"

namespace kestrova::design {

// ---- Ring ----------------------------------------------------------------------------------

PrismRing::PrismRing() {
    set_size_request(static_cast<int>(kSize), static_cast<int>(kSize));
    addController(turn_);
    // During construction this virtual call runs PrismRing's own version; an override in a
    // subclass would not be reached.
    onMotionSettingChanged();
}

void PrismRing::onMotionSettingChanged() {
    AppMotion::breathe(turn_, reducedMotion(), 0.25);
    ensureTicking();
}

bool PrismRing::on_draw(const Cairo::RefPtr<Cairo::Context>& cr) {
    painters::prismRing(cr, kSize, turn_.value());
    return true;
}

// ---- Status pill ---------------------------------------------------------------------------

namespace {
constexpr double kPillPadL = 9, kPillPadT = 6, kPillPadR = 11, kPillPadB = 6, kDot = 10;
const TextSpec kPillLabel{11.5, 400, 0};
const TextSpec kPillDetail{9.5, 400, 1.14, "DejaVu Sans Mono"};
}  // namespace

PrismStatusPill::PrismStatusPill(std::string label, std::string detail)
    : label_(std::move(label)), detail_(std::move(detail)) {
    addController(dot_);
    onMotionSettingChanged();
}

std::unique_ptr<PrismStatusPill> PrismStatusPill::closing() {
    return std::make_unique<PrismStatusPill>("Closing", "…");
}

void PrismStatusPill::onMotionSettingChanged() {
    AppMotion::breathe(dot_, reducedMotion(), 0.25);
    ensureTicking();
}

double PrismStatusPill::contentWidth() const {
    auto* self = const_cast<PrismStatusPill*>(this);
    const double label = measureText(*self, label_, kPillLabel).width;
    const double detail = measureText(*self, detail_, kPillDetail).width;
    // The gaps of 8 and 6 must match the steps x takes in on_draw, or the detail no longer fits
    // its place. With texts 40 and 10 wide: 9 + 10 + 8 + 40 + 6 + 10 + 11 = 94.
    return kPillPadL + kDot + 8 + label + 6 + detail + kPillPadR;
}

void PrismStatusPill::get_preferred_width_vfunc(int& minimum, int& natural) const {
    // Rounded up, so 94.3 becomes 95; truncating would push the detail into the right padding.
    minimum = natural = static_cast<int>(std::ceil(contentWidth()));
}

void PrismStatusPill::get_preferred_height_vfunc(int& minimum, int& natural) const {
    // Fixed at 6 + 16 + 6 = 28; the height does not follow the measured text.
    minimum = natural = static_cast<int>(kPillPadT + 16 + kPillPadB);
}

bool PrismStatusPill::on_draw(const Cairo::RefPtr<Cairo::Context>& cr) {
    const double w = get_allocated_width();
    const double h = get_allocated_height();
    // The half-pixel inset centres the 1-wide stroke on a pixel row, so the hairline stays crisp;
    // fill_preserve keeps the path for that stroke.
    cairo::roundedRect(cr, 0.5, 0.5, w - 1, h - 1, 999);
    cairo::setColor(cr, withOpacity(kWhite, 0.03));
    cr->fill_preserve();
    cairo::setColor(cr, withOpacity(kWhite, 0.08));
    cr->set_line_width(1);
    cr->stroke();
    double x = kPillPadL;
    cr->save();
    cr->translate(x, (h - kDot) / 2);
    painters::prismRingDot(cr, kDot, dot_.value());
    cr->restore();
    x += kDot + 8;
    x +=
        drawText(*this, cr, label_, kPillLabel, 0xFFE6E1D7, x, h / 2, TextAnchor::middleLeft).width;
    x += 6;
    drawText(*this, cr, detail_, kPillDetail, withOpacity(0xFFF0F2F5, 0.4), x, h / 2,
             TextAnchor::middleLeft);
    return true;
}

// ---- Action button -------------------------------------------------------------------------

namespace {
const TextSpec kButtonLabel{13, 500, 0.065};
constexpr double kButtonRadius = 10;
}  // namespace

PrismActionButton::PrismActionButton(std::string label) : label_(std::move(label)) {
    set_can_focus(true);
    add_events(Gdk::BUTTON_PRESS_MASK | Gdk::BUTTON_RELEASE_MASK | Gdk::KEY_PRESS_MASK);
    addController(sweep_);
    addController(fade_);
    fade_.onComplete = [this] {
        // Completion at a value above zero is ignored, so just a finished fade-out resets the wash
        // to full.
        if (fade_.value() <= 0.0) {
            fade_.setValue(1.0);  // the wash blinks out and comes back
            queue_draw();
        }
    };
}

void PrismActionButton::setOnPressed(std::function<void()> onPressed) {
    const bool was = enabled();
    onPressed_ = std::move(onPressed);
    // Swapping one action for another leaves the look unchanged; a sync is needed when the button
    // turns enabled or disabled.
    if (was != enabled()) {
        syncSweep();
        queue_draw();
    }
}

void PrismActionButton::setSweeping(bool sweeping) {
    if (sweeping != sweeping_) {
        sweeping_ = sweeping;
        syncSweep();
    }
}

void PrismActionButton::setPadding(Insets padding) {
    padding_ = padding;
    // Both preferred sizes include the padding, so a redraw alone would keep the old allocation.
    queue_resize();
}

void PrismActionButton::syncSweep() {
    switch (prismSweepCommand(sweeping_, enabled(), reducedMotion())) {
        case SweepCommand::repeat:
            // A running sweep is not told to repeat again, so a sync made for another reason
            // leaves it undisturbed.
            if (!sweep_.isAnimating()) {
                sweep_.repeat();
            }
            break;
        case SweepCommand::stopAtMiddle:
            sweep_.setValue(0.5);
            break;
        case SweepCommand::stopAtZero:
            sweep_.setValue(0.0);
            break;
    }
    ensureTicking();
    queue_draw();
}

void PrismActionButton::tap() {
    if (!enabled()) {
        return;
    }
    fade_.reverse(1.0);
    ensureTicking();
    // The action runs at once; the blink finishes on its own.
    auto action = onPressed_;
    // Runs a local copy, because the action may call setOnPressed and so replace the function
    // object that is still executing.
    action();
}

bool PrismActionButton::on_button_release_event(GdkEventButton* event) {
    if (event->button == 1) {
        tap();
    }
    return true;
}

bool PrismActionButton::on_key_press_event(GdkEventKey* event) {
    if (event->keyval == GDK_KEY_Return || event->keyval == GDK_KEY_space ||
        event->keyval == GDK_KEY_KP_Enter) {
        tap();
        return true;
    }
    return false;
}

void PrismActionButton::get_preferred_width_vfunc(int& minimum, int& natural) const {
    auto* self = const_cast<PrismActionButton*>(this);
    minimum = natural = static_cast<int>(
        std::ceil(measureText(*self, label_, kButtonLabel).width + padding_.left + padding_.right));
}

void PrismActionButton::get_preferred_height_vfunc(int& minimum, int& natural) const {
    auto* self = const_cast<PrismActionButton*>(this);
    minimum = natural = static_cast<int>(std::ceil(measureText(*self, label_, kButtonLabel).height +
                                                   padding_.top + padding_.bottom));
}

bool PrismActionButton::on_draw(const Cairo::RefPtr<Cairo::Context>& cr) {
    const double w = get_allocated_width();
    const double h = get_allocated_height();
    // No drop shadow: the face fills the view, and a shadow cut off at the view's edges would
    // show only as a square backing in the corners around the rounded face.
    cr->save();
    cairo::roundedRect(cr, 0, 0, w, h, kButtonRadius);
    cr->clip();
    cr->set_source(cairo::linearGradient(0, 0, 0, h, {{0, 0xFF232A33}, {1, 0xFF11151A}}));
    cr->paint();
    const SweepPlacement sweep = prismSweepPlacement(sweep_.value(), fade_.value());
    // The sweep value can be parked at 0.5, so opacity alone does not tell whether a wash should
    // show; a disabled or idle button draws none.
    if (sweep.opacity > 0 && (sweeping_ && enabled())) {
        cr->save();
        // Skew about the face's top edge, then shift by whole face widths.
        const Cairo::Matrix skew(1, 0, kPrismSweepSkew, 1, 0, 0);
        // The matrix maps x to x + kPrismSweepSkew * y, so the top edge stays put and lower rows
        // slide sideways. A shiftWidths of 0.5 on a face 120 wide then moves the wash 60 to the
        // right.
        cr->transform(skew);
        cr->translate(sweep.shiftWidths * w, 0);
        cr->rectangle(-w, 0, 3 * w, h);
        cr->set_source(
            cairo::linearGradient(0, h / 2, w, h / 2, PrismGradients::buttonSweepWash()));
        // paint_with_alpha covers the whole clip, so the rectangle has to become the clip; the
        // restore below brings the rounded one back.
        cr->clip();
        cr->paint_with_alpha(sweep.opacity);
        cr->restore();
    }
    painters::insetEdges(cr, w, h, PrismColors::insetHighlight, PrismColors::insetShadow);
    // The label is centred between the paddings, not in the face: with 30 left, 10 right and w 140
    // it sits at 80, not 70.
    const double cx = padding_.left + (w - padding_.left - padding_.right) / 2;
    const double cy = padding_.top + (h - padding_.top - padding_.bottom) / 2;
    drawText(*this, cr, label_, kButtonLabel, enabled() ? 0xFFF3EDE2 : 0xFF6F7682, cx, cy,
             TextAnchor::center);
    cr->restore();
    cairo::roundedRect(cr, 0.5, 0.5, w - 1, h - 1, kButtonRadius);
    cairo::setColor(cr, withOpacity(kWhite, 0.06));
    cr->set_line_width(1);
    cr->stroke();
    if (has_visible_focus()) {
        // The ring is 2 wide, so an inset of 1 keeps its outer edge inside the view.
        cairo::roundedRect(cr, 1, 1, w - 2, h - 2, kButtonRadius);
        cairo::setColor(cr, 0xFF5EA5E8);
        cr->set_line_width(2);
        cr->stroke();
    }
    return true;
}

}  // namespace kestrova::design
