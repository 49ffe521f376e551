/*
 * Draws the container surfaces with cairo around a single child. Each on_draw calls
 * Gtk::EventBox::on_draw to draw the child, and what is painted before or after that call lies
 * under or over it. The surfaces that need the theme ask for it while drawing, so the redraw
 * queued by DecoratedBin on a theme change is enough to recolour them. PressableBox paints no
 * surface: pointer input feeds its Pressable, a frame callback advances that, and on_draw applies
 * the resulting scale and opacity.
 */
#include "design/widgets/surfaces.h"

#include <gdkmm/general.h>

#include <algorithm>
#include <cmath>

#include "design/aurora/aurora_tokens.h"
#include "design/prism/prism_tokens.h"
#include "design/theme/theme_backgrounds.h"
#include "design/widgets/cairo_effects.h"
#include "design/widgets/prism_painters.h"
#include "design/widgets/theme_picture.h"
#include "design/widgets/theme_runtime.h"

namespace kestrova::design {

DecoratedBin::DecoratedBin() {
    // Without a window of its own the box draws into its parent's, so the parent shows wherever
    // the surface is translucent or rounded off.
    set_visible_window(false);
    themeConnection_ = ThemeRuntime::instance().signalChanged().connect([this] { queue_draw(); });
}

DecoratedBin::~DecoratedBin() {
    // The handler holds a bare this, so it must be gone before the object is, or the next theme
    // change would call into a destroyed widget.
    themeConnection_.disconnect();
}

const AppThemeData& DecoratedBin::theme() const {
    return ThemeRuntime::instance().drawn();
}

namespace {
// Fractions are cut off, not rounded: an inset of 7.9 becomes a margin of 7.
void applyPadding(Gtk::Widget& w, Insets p) {
    w.set_margin_start(static_cast<int>(p.left));
    w.set_margin_top(static_cast<int>(p.top));
    w.set_margin_end(static_cast<int>(p.right));
    w.set_margin_bottom(static_cast<int>(p.bottom));
}
}  // namespace

// ---- Anodized ------------------------------------------------------------------------------

AnodizedSurface::AnodizedSurface(double radius, Insets padding) : radius_(radius) {
    // Padding is set as margins on the child when it is added, replacing margins the child had
    // before.
    signal_add().connect([padding](Gtk::Widget* child) { applyPadding(*child, padding); });
}

bool AnodizedSurface::on_draw(const Cairo::RefPtr<Cairo::Context>& cr) {
    const double w = get_allocated_width();
    const double h = get_allocated_height();
    painters::anodizedSurface(cr, w, h, radius_);
    cr->save();
    cairo::roundedRect(cr, 0, 0, w, h, radius_);
    cr->clip();
    Gtk::EventBox::on_draw(cr);
    // Comes after the child, so the edge lines lie over its content, and inside the clip, so they
    // follow the rounded corners.
    painters::insetEdges(cr, w, h, withOpacity(kWhite, 0.18), withOpacity(kBlack, 0.5));
    cr->restore();
    return true;
}

// ---- Aurora --------------------------------------------------------------------------------

AuroraCard::AuroraCard(double intensity, double borderRadius)
    : intensity_(intensity), radius_(borderRadius) {
    add_events(Gdk::BUTTON_RELEASE_MASK);
}

void AuroraCard::setIntensity(double intensity) {
    intensity_ = intensity;
    queue_draw();
}

void AuroraCard::paintBackground(const Cairo::RefPtr<Cairo::Context>& cr, double w, double h) {
    const AppThemeData& t = theme();
    const bool dark = t.isDark();
    // The half-pixel inset centres the 1-wide border on whole pixels: at width 100 the path runs
    // from 0.5 to 99.5 and the stroke covers 0 to 100.
    cairo::roundedRect(cr, 0.5, 0.5, w - 1, h - 1, radius_);
    cairo::setColor(cr, auroraBoxFill(t.scheme.surfaceContainerHighest, dark));
    cr->fill_preserve();
    cairo::setColor(cr, auroraBoxBorder(t.scheme.onSurface));
    cr->set_line_width(1);
    cr->stroke();
    for (const AuroraCloudPaint& c : auroraWash(w, h, intensity_, dark)) {
        cairo::paintBlurred(cr,
                            {c.centreX - c.width / 2, c.centreY - c.height / 2, c.width, c.height},
                            c.sigma, [&](const Cairo::RefPtr<Cairo::Context>& b) {
                                // A unit circle is scaled into the cloud's ellipse: 200 by 100
                                // gives radii of 100 and 50. The path keeps its shape after
                                // restore, while the gradient set afterwards uses unscaled
                                // coordinates and so stays circular.
                                b->save();
                                b->translate(c.centreX, c.centreY);
                                b->scale(c.width / 2, c.height / 2);
                                b->arc(0, 0, 1, 0, 2 * M_PI);
                                b->restore();
                                b->set_source(cairo::radialGradient(c.centreX, c.centreY,
                                                                    c.gradientRadius, c.stops));
                                b->fill();
                            });
    }
    if (auto line = auroraTopLine(intensity_)) {
        cr->rectangle(0, 0, w, 1);
        cr->set_source(cairo::linearGradient(0, 0, w, 0, *line));
        cr->fill();
    }
}

bool AuroraCard::on_draw(const Cairo::RefPtr<Cairo::Context>& cr) {
    const double w = get_allocated_width();
    const double h = get_allocated_height();
    cr->save();
    cairo::roundedRect(cr, 0, 0, w, h, radius_);
    cr->clip();
    // Background in its own group, masked twice (destination-in) by the edge fades.
    cr->push_group();
    paintBackground(cr, w, h);
    // From here each paint only multiplies what the group holds by the source's alpha. The two
    // fades combine: where both are at half, a quarter of the background is left. Without the
    // group this would also erase what the parent had already drawn.
    cr->set_operator(Cairo::OPERATOR_DEST_IN);
    cr->set_source(cairo::linearGradient(
        0, 0, 0, h, {{0, kWhite}, {kAuroraFadeBottomStart, kWhite}, {1, kTransparent}}));
    cr->paint();
    cr->set_source(cairo::linearGradient(
        0, 0, w, 0, {{0, kWhite}, {kAuroraFadeRightStart, kWhite}, {1, kTransparent}}));
    cr->paint();
    // Popping the group also restores the operator from before it, so the next paint blends
    // normally.
    cr->pop_group_to_source();
    cr->paint();
    // Drawn after the fades, so the child keeps its full strength and is only clipped to the
    // rounding.
    Gtk::EventBox::on_draw(cr);
    cr->restore();
    return true;
}

bool AuroraCard::on_button_release_event(GdkEventButton* event) {
    if (event->button == 1 && onTap_) {
        // Calls a copy, so a handler that replaces onTap_ while it runs does not destroy the
        // function being executed.
        auto tap = onTap_;
        tap();
        return true;
    }
    // Other buttons, or a card without a handler, leave the event to the widgets further up.
    return false;
}

// ---- Glass ---------------------------------------------------------------------------------

GlassContainer::GlassContainer(double padding) {
    signal_add().connect([padding](Gtk::Widget* child) {
        applyPadding(*child, {padding, padding, padding, padding});
    });
}

bool GlassContainer::on_draw(const Cairo::RefPtr<Cairo::Context>& cr) {
    const double w = get_allocated_width();
    const double h = get_allocated_height();
    const GlassStyle g = glassStyle(theme().scheme);
    // The 0.6 inset keeps a border of up to 1.2 wide inside the allocation.
    cairo::roundedRect(cr, 0.6, 0.6, w - 1.2, h - 1.2, g.radius);
    cairo::setColor(cr, g.fill);
    cr->fill_preserve();
    cairo::setColor(cr, g.border);
    cr->set_line_width(g.borderWidth);
    cr->stroke();
    Gtk::EventBox::on_draw(cr);
    return true;
}

// ---- Surface texture -----------------------------------------------------------------------

ThemedSurfaceTexture::ThemedSurfaceTexture(std::optional<Argb> color, double radius)
    : color_(color), radius_(radius) {}

void ThemedSurfaceTexture::setFill(std::optional<Argb> color, double radius) {
    if (color == color_ && radius == radius_) {
        return;
    }
    color_ = color;
    radius_ = radius;
    queue_draw();
}

bool ThemedSurfaceTexture::on_draw(const Cairo::RefPtr<Cairo::Context>& cr) {
    // Without a colour there is no clip either, and paintUnderChild is not called.
    if (!color_) {
        return Gtk::EventBox::on_draw(cr);
    }
    const double w = get_allocated_width();
    const double h = get_allocated_height();
    cr->save();
    if (radius_ > 0) {
        cairo::roundedRect(cr, 0, 0, w, h, radius_);
        cr->clip();
    }
    cairo::setColor(cr, *color_);
    cr->paint();
    paintUnderChild(cr, w, h);
    Gtk::EventBox::on_draw(cr);
    cr->restore();
    return true;
}

// ---- Gradient background -------------------------------------------------------------------

AppGradientBackground::AppGradientBackground(AppThemeMode selected) : selected_(selected) {
    ThemePicture& shared = ThemePicture::instance();
    picture_ = shared.picture();
    opacity_ = shared.opacity();
    themePicture_ = shared.signalChanged().connect([this] {
        // Follows the shared picture only until setPicture has been called on this background.
        if (!ownPicture_) {
            picture_ = ThemePicture::instance().picture();
            opacity_ = ThemePicture::instance().opacity();
            queue_draw();
        }
    });
}

AppGradientBackground::~AppGradientBackground() {
    themePicture_.disconnect();
}

void AppGradientBackground::setSelectedMode(AppThemeMode mode) {
    selected_ = mode;
    queue_draw();
}

void AppGradientBackground::setPicture(Glib::RefPtr<Gdk::Pixbuf> picture, double opacity) {
    // Set even for a null picture and never reset, so clearing the picture gives the built-in
    // overlay, not the theme's picture again.
    ownPicture_ = true;
    picture_ = std::move(picture);
    opacity_ = opacity;
    queue_draw();
}

// Leaves ownPicture_ as it is: while the shared picture is followed, its next change overwrites
// this opacity.
void AppGradientBackground::setOpacity(double opacity) {
    opacity_ = opacity;
    queue_draw();
}

bool AppGradientBackground::on_draw(const Cairo::RefPtr<Cairo::Context>& cr) {
    const double w = get_allocated_width();
    const double h = get_allocated_height();
    const AppThemeData& t = theme();
    const AppThemeMode display = backgroundDisplayMode(selected_, t.scheme.brightness);
    const Gradient g = backdropGradient(display, t.markdown);
    // A single stop is a plain colour; more stops run from the top left to the bottom right
    // corner.
    if (g.size() == 1) {
        cairo::setColor(cr, g[0].color);
    } else {
        cr->set_source(cairo::linearGradient(0, 0, w, h, g));
    }
    cr->paint();
    const double opacity = std::clamp(opacity_, 0.0, 1.0);
    if (picture_) {
        // The larger ratio covers the whole area. An 800 by 600 box with a 400 by 400 picture has
        // ratios 2 and 1.5, so it draws 800 by 800, shifted up by 100, and the clip cuts the
        // excess. The shift is applied before the scale because it is in box pixels.
        const double scale = std::max(w / picture_->get_width(), h / picture_->get_height());
        cr->save();
        cr->rectangle(0, 0, w, h);
        cr->clip();
        cr->translate((w - picture_->get_width() * scale) / 2,
                      (h - picture_->get_height() * scale) / 2);
        cr->scale(scale, scale);
        Gdk::Cairo::set_source_pixbuf(cr, picture_, 0, 0);
        cr->paint_with_alpha(opacity);
        cr->restore();
    } else {
        cairo::setColor(cr, backdropOverlayColor(display, opacity));
        cr->paint();
    }
    Gtk::EventBox::on_draw(cr);
    return true;
}

// ---- Pressable -----------------------------------------------------------------------------

PressableBox::PressableBox() : drag_(Gtk::GestureDrag::create(*this)) {
    drag_->set_propagation_phase(Gtk::PHASE_CAPTURE);
    // Button 0 makes the gesture react to every mouse button.
    drag_->set_button(0);
    drag_->signal_drag_begin().connect([this](double x, double y) { pointerDown(x, y); });
    // The gesture reports offsets from the press, so the start is added back: a press at 40 moved
    // by 5 gives 45.
    drag_->signal_drag_update().connect(
        [this](double dx, double dy) { pointerMove(startX_ + dx, startY_ + dy); });
    drag_->signal_drag_end().connect([this](double, double) { pointerUp(); });
    // A cancelled gesture counts as a release, so the box does not stay pressed.
    drag_->signal_cancel().connect([this](GdkEventSequence*) { pointerUp(); });
}

void PressableBox::pointerDown(double x, double y) {
    startX_ = x;
    startY_ = y;
    // Read at each press, so a changed motion setting takes effect from the next one.
    pressable_.setReducedMotion(ThemeRuntime::reducedMotion());
    pressable_.down(x, y);
    startTicking();
}

void PressableBox::pointerMove(double x, double y) {
    pressable_.move(x, y);
    startTicking();
}

void PressableBox::pointerUp() {
    pressable_.up();
    startTicking();
}

void PressableBox::startTicking() {
    queue_draw();
    // Keeps at most one frame callback installed. Zeroing lastFrame_ keeps the idle time since the
    // last animation out of the first step.
    if (tickId_ == 0 && pressable_.isAnimating()) {
        lastFrame_ = 0;
        tickId_ = add_tick_callback(sigc::mem_fun(*this, &PressableBox::onFrame));
    }
}

bool PressableBox::onFrame(const Glib::RefPtr<Gdk::FrameClock>& clock) {
    const gint64 now = clock->get_frame_time();
    // Frame times are in microseconds and tick takes seconds: 16667 becomes about 0.0167. The
    // first frame has no predecessor and advances by 0.
    pressable_.tick(lastFrame_ == 0 ? 0.0 : (now - lastFrame_) / 1e6);
    lastFrame_ = now;
    queue_draw();
    if (!pressable_.isAnimating()) {
        // Returning false removes the callback, so the id is cleared to let startTicking install a
        // new one.
        tickId_ = 0;
        return false;
    }
    return true;
}

bool PressableBox::on_draw(const Cairo::RefPtr<Cairo::Context>& cr) {
    const double w = get_allocated_width();
    const double h = get_allocated_height();
    const double s = pressable_.scale();
    cr->save();
    cr->translate(w / 2, h / 2);
    cr->scale(s, s);
    cr->translate(-w / 2, -h / 2);
    const double opacity = pressable_.opacity();
    // The group dims the child as one image; overlapping parts would otherwise show through each
    // other.
    if (opacity < 1.0) {
        cr->push_group();
        Gtk::EventBox::on_draw(cr);
        cr->pop_group_to_source();
        cr->paint_with_alpha(opacity);
    } else {
        Gtk::EventBox::on_draw(cr);
    }
    cr->restore();
    return true;
}

}  // namespace kestrova::design
