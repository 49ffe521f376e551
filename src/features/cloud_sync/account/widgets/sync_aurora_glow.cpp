/*
 * Fades a glow in when a sync source becomes active and out when the last one ends. The activity
 * listener calls setActive(), which notes the strength to fade from and installs a frame-clock
 * tick callback if none is running. On a frame, tick() updates strength and phases and asks for a
 * redraw, and on_draw() paints from those values. When a fade-out completes the callback removes
 * itself and the widget hides, so a non-zero tickId_ means that a callback is installed.
 */
#include "features/cloud_sync/account/widgets/sync_aurora_glow.h"

#include <gtkmm/settings.h>

#include <algorithm>
#include <cmath>

#include "design/widgets/cairo_effects.h"
#include "features/cloud_sync/engine/sync_state_notifiers.h"

namespace kestrova::cloud_account {
namespace {

constexpr double kFadeInMs = 520;
constexpr double kFadeOutMs = 1100;
constexpr double kRibbonPeriodUs = 9'000'000;
constexpr double kSweepPeriodUs = 3'400'000;

struct Ribbon {
    design::Argb from;
    design::Argb to;
    double strength;
};
constexpr Ribbon kRibbons[] = {
    {0xFF7CF7D4, 0xFF7AA8FF, 0.26}, {0xFFFF8FD8, 0xFFFFD36E, 0.20}, {0xFFB28CFF, 0xFF8EF0A7, 0.17}};
constexpr double kRibbonWidth = 252;
// Indexed like kRibbons, ribbonImages_ and the placements in on_draw(); a further ribbon needs an
// entry in each and a larger loop bound there.
constexpr double kRibbonHeights[] = {30, 26, 34};
constexpr double kRibbonBlur = 8;
// Room for the blur around a ribbon's image (three sigmas).
constexpr double kRibbonPad = 3 * kRibbonBlur;

// Replaces the alpha byte and keeps the RGB bits. Adding 0.5 rounds to the nearest step: 0.208 *
// 255 + 0.5 = 53.54, stored as 53. Without the clamp, an alpha above 1 would lose its high bits in
// the shift.
design::Argb withAlpha(design::Argb color, double alpha) {
    const auto a = static_cast<design::Argb>(std::clamp(alpha, 0.0, 1.0) * 255.0 + 0.5);
    return (color & 0x00FFFFFFu) | (a << 24);
}

// Fast at first, then slowing: half of the time gives 1 - 0.125 = 0.875 of the way.
double easeOutCubic(double t) {
    const double u = 1 - t;
    return 1 - u * u * u;
}

bool animationsEnabled() {
    auto settings = Gtk::Settings::get_default();
    return !settings || settings->property_gtk_enable_animations().get_value();
}

}  // namespace

SyncAuroraGlow::SyncAuroraGlow(ProviderContainer& container) : container_(container) {
    set_no_show_all(true);  // shows and hides itself
    set_can_focus(false);
    activity_ = container_.listen(cloud_sync::syncActivityProvider,
                                  [this](const cloud_sync::SyncActivityState& state) {
                                      setActive(!state.activeSources.empty());
                                  });
    setActive(!container_.read(cloud_sync::syncActivityProvider).activeSources.empty());
}

// The listener and the tick callback both hold a bare pointer to this object, so both end before
// its members go.
SyncAuroraGlow::~SyncAuroraGlow() {
    activity_.close();
    if (tickId_ != 0) {
        gtk_widget_remove_tick_callback(GTK_WIDGET(gobj()), tickId_);
    }
}

void SyncAuroraGlow::setActive(bool active) {
    if (active == active_) {
        return;
    }
    active_ = active;
    // A reversal in mid-fade starts from the strength on screen, so nothing jumps: a sync ending
    // at 0.875 fades from 0.875 to 0. The -1 lets the next tick stamp the start with its own frame
    // time.
    fadeFrom_ = strength_;
    fadeStartUs_ = -1;
    if (active_) {
        show();
    }
    // A fade still in progress has its callback installed; a second one would tick twice per frame
    // and overwrite the id needed to remove the first.
    if (tickId_ == 0) {
        tickId_ = gtk_widget_add_tick_callback(GTK_WIDGET(gobj()), &SyncAuroraGlow::onTick, this,
                                               nullptr);
    }
}

gboolean SyncAuroraGlow::onTick(GtkWidget*, GdkFrameClock* clock, gpointer self) {
    auto* glow = static_cast<SyncAuroraGlow*>(self);
    const bool keep = glow->tick(gdk_frame_clock_get_frame_time(clock));
    if (!keep) {
        // Returning G_SOURCE_REMOVE already removes the callback; clearing the id keeps the
        // destructor from removing it again and lets setActive() install a new one.
        glow->tickId_ = 0;
    }
    return keep ? G_SOURCE_CONTINUE : G_SOURCE_REMOVE;
}

bool SyncAuroraGlow::tick(gint64 frameTimeUs) {
    if (fadeStartUs_ < 0) {
        fadeStartUs_ = frameTimeUs;
    }
    if (startUs_ < 0) {
        startUs_ = frameTimeUs;
    }
    const double elapsedMs = static_cast<double>(frameTimeUs - fadeStartUs_) / 1000.0;
    const double duration = active_ ? kFadeInMs : kFadeOutMs;
    const double t = std::clamp(elapsedMs / duration, 0.0, 1.0);
    const double target = active_ ? 1.0 : 0.0;
    strength_ = fadeFrom_ + (target - fadeFrom_) * easeOutCubic(t);
    if (animationsEnabled()) {
        const auto since = static_cast<double>(frameTimeUs - startUs_);
        ribbonPhase_ = std::fmod(since / kRibbonPeriodUs, 1.0);
        sweepPhase_ = std::fmod(since / kSweepPeriodUs, 1.0);
    } else {
        ribbonPhase_ = 0.5;  // held at the middle of the cycle
        sweepPhase_ = 0.5;
    }
    queue_draw();
    if (!active_ && t >= 1.0) {
        strength_ = 0;
        // Unset, so the next run begins its cycles at phase 0 again.
        startUs_ = -1;
        hide();
        return false;  // nothing is built or animated while sync rests
    }
    return true;
}

// A ribbon, flat and blurred, at (kRibbonPad, kRibbonPad) in its image. Made once: a frame only
// turns and places it. Blurred again every frame, the three ribbons took most of the main
// thread's time for as long as a sync ran (a first download's whole pass).
const Cairo::RefPtr<Cairo::ImageSurface>& SyncAuroraGlow::ribbonImage(int index) {
    Cairo::RefPtr<Cairo::ImageSurface>& image = ribbonImages_[index];
    if (image) {
        return image;
    }
    const Ribbon& ribbon = kRibbons[index];
    const double height = kRibbonHeights[index];
    // A 252 by 30 ribbon with 24 of padding on each side takes 300 by 78; the extra pixel makes up
    // for fractions the cast drops.
    image = Cairo::ImageSurface::create(Cairo::FORMAT_ARGB32,
                                        static_cast<int>(kRibbonWidth + 2 * kRibbonPad) + 1,
                                        static_cast<int>(height + 2 * kRibbonPad) + 1);
    auto layer = Cairo::Context::create(image);
    layer->translate(kRibbonPad, kRibbonPad);
    design::cairo::paintBlurred(layer, {0, 0, kRibbonWidth, height}, kRibbonBlur,
                                [&](const Cairo::RefPtr<Cairo::Context>& flat) {
                                    auto fill = design::cairo::linearGradient(
                                        0, 0, kRibbonWidth, 0,
                                        {{0, withAlpha(ribbon.from, 0)},
                                         {0.34, withAlpha(ribbon.from, 0.8 * ribbon.strength)},
                                         {0.72, withAlpha(ribbon.to, ribbon.strength)},
                                         {1, withAlpha(ribbon.to, 0)}});
                                    design::cairo::roundedRect(flat, 0, 0, kRibbonWidth, height,
                                                               height / 2);
                                    flat->set_source(fill);
                                    flat->fill();
                                });
    return image;
}

bool SyncAuroraGlow::on_draw(const Cairo::RefPtr<Cairo::Context>& cr) {
    const double w = get_allocated_width();
    const double h = get_allocated_height();
    if (strength_ <= 0 || w <= 0 || h <= 0) {
        return true;
    }
    const double angle = ribbonPhase_ * 2 * M_PI;
    const double s1 = std::sin(angle);
    const double s2 = std::sin(angle + 1.9);
    const double c = std::cos(1.35 * angle);
    struct Placement {
        double rotation, rightOffset, top;
    };
    // At the held phase 0.5, s1 is 0 and c about -0.45, so the first ribbon has rotation -0.46
    // (radians), shift 0 and top about 2.8.
    const Placement placements[] = {{0.05 * s1 - 0.46, 14 * s1, 7 * c + 6},
                                    {0.05 * c - 0.34, -12 * s2, 8 * s1 + 20},
                                    {0.04 * s2 - 0.55, 10 * c, 6 * s2 + 34}};

    cr->push_group();
    for (int i = 0; i < 3; ++i) {
        const Placement& p = placements[i];
        const double right = w - (p.rightOffset - 57.12);
        const double x = right - kRibbonWidth;
        // Turned after the blur rather than before: the blur is round, so the two agree.
        cr->save();
        // The origin moves to the ribbon's centre for the turn, then back by half the size plus
        // the padding, since the image's corner lies outside the ribbon's.
        cr->translate(x + kRibbonWidth / 2, p.top + kRibbonHeights[i] / 2);
        cr->rotate(p.rotation);
        cr->translate(-kRibbonWidth / 2 - kRibbonPad, -kRibbonHeights[i] / 2 - kRibbonPad);
        cr->set_source(ribbonImage(i), 0, 0);
        cr->paint();
        cr->restore();
    }
    // The sweeping line along the top edge.
    const double mix = (s1 + 1) / 2;
    // Mixes one colour channel and puts it back in its place. Red at mix 0.5: 124 + 54 * 0.5 =
    // 151.
    auto blend = [mix](int shift) {
        const double a = (0xFF7CF7D4u >> shift) & 0xFF;
        const double b = (0xFFB28CFFu >> shift) & 0xFF;
        return static_cast<design::Argb>(a + (b - a) * mix) << shift;
    };
    const design::Argb line = 0xFF000000u | blend(16) | blend(8) | blend(0);
    const double v = sweepPhase_;
    auto clamp01 = [](double x) { return std::clamp(x, 0.0, 1.0); };
    // The bright spot sits at v with dimmer shoulders 0.34 to either side, clamped to the
    // gradient's range: v = 0.2 puts them at 0 and 0.54.
    auto sweep = design::cairo::linearGradient(0, 0, w, 0,
                                               {{0, withAlpha(line, 0)},
                                                {clamp01(v - 0.34), withAlpha(line, 0.22)},
                                                {clamp01(v), withAlpha(line, 0.7)},
                                                {clamp01(v + 0.34), withAlpha(line, 0.22)},
                                                {1, withAlpha(line, 0)}});
    cr->rectangle(0, 0, w, 1.3);
    cr->set_source(sweep);
    cr->fill();
    cr->pop_group_to_source();
    // Masked by a radial fade from the top-right corner, at the fade's strength.
    const double radius = std::hypot(w, h);
    auto mask = design::cairo::radialGradient(w, 0, radius,
                                              {{0, withAlpha(0xFFFFFFFF, strength_)},
                                               {0.22, withAlpha(0xFFFFFFFF, strength_)},
                                               {1, withAlpha(0xFFFFFFFF, 0)}});
    cr->mask(mask);
    return true;
}

}  // namespace kestrova::cloud_account
