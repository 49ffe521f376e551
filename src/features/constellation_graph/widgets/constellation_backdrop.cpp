/*
 * Shows a passive star map whose opacity and scale glide towards targets. The outer widget creates
 * or drops the inner view as theme and switches change, and passes it snapshots. The view's
 * setters mostly just move targets and start a tick callback; each tick steps the two progress
 * values, and drawing eases them and applies them through an elliptical mask.
 */
#include "features/constellation_graph/widgets/constellation_backdrop.h"

#include <cmath>

#include "design/motion/easing.h"
#include "design/widgets/cairo_effects.h"
#include "design/widgets/theme_runtime.h"
#include "features/constellation_graph/providers/constellation_providers.h"

namespace kestrova::constellation {

namespace {
constexpr design::CubicCurve kEaseOut{0, 0, 0.58, 1};
}

ConstellationBackdropView::ConstellationBackdropView() {
    set_name("ConstellationBackdrop");
    // Without a visible window the box paints onto its parent's surface, so what lies behind shows
    // wherever the mask is thin.
    set_visible_window(false);
    set_above_child(true);  // the backdrop never takes a tap
    set_app_paintable(true);
}

void ConstellationBackdropView::setSnapshot(SnapshotPtr snapshot) {
    snapshot_ = std::move(snapshot);
    const bool visible = snapshot_ && !snapshot_->nodes.empty();
    opacityTarget_ = visible ? 1 : 0;
    // The first snapshot sets the opacity outright, so notes that are already there appear without
    // a fade. If that first one is empty, notes arriving later fade in from 0.
    if (!built_) {
        built_ = true;
        opacity_ = opacityTarget_;
    }
    // An empty snapshot reaches neither branch: the map keeps its earlier stars while it fades
    // out.
    if (visible && !map_) {
        ConstellationMapInputs in;
        in.passive = true;
        in.snapshot = snapshot_;
        in.hops = 8;
        in.onOpenNote = [](std::int64_t) {};
        if (sky_) {
            in.skyLayer = sky_(true);
        }
        map_ = std::make_unique<ConstellationMap>(std::move(in));
        map_->show();
        add(*map_);
    } else if (visible) {
        map_->update(snapshot_, {}, 8);
    }
    ensureTicking();
    queue_draw();
}

void ConstellationBackdropView::setLaunching(bool launching) {
    leanTarget_ = launching ? 1 : 0;
    ensureTicking();
}

void ConstellationBackdropView::ensureTicking() {
    if (tick_ || (opacity_ == opacityTarget_ && lean_ == leanTarget_)) {
        return;
    }
    // Zero marks the first frame, which then counts no elapsed time; otherwise the pause since the
    // last animation would be taken as one huge step.
    last_ = 0;
    tick_ = add_tick_callback(sigc::mem_fun(*this, &ConstellationBackdropView::onTick));
}

bool ConstellationBackdropView::onTick(const Glib::RefPtr<Gdk::FrameClock>& clock) {
    const gint64 now = clock->get_frame_time();
    const double dt = last_ ? (now - last_) / 1e6 : 0;
    last_ = now;
    // Linear steps of the progress, eased when drawn; a reversal continues from where it is.
    auto step = [dt](double& v, double target, double seconds) {
        // At 60 frames a second a 0.55 s fade moves about 0.03 a frame. The min and max land
        // exactly on the target, which the equality tests below rely on.
        const double d = dt / seconds;
        v = v < target ? std::min(target, v + d) : std::max(target, v - d);
    };
    step(opacity_, opacityTarget_, 0.55);
    step(lean_, leanTarget_, 0.24);
    // The map goes only when both value and target are 0, so notes that return during a fade-out
    // reuse it.
    if (opacity_ == 0 && opacityTarget_ == 0 && map_) {
        remove();
        map_.reset();
    }
    queue_draw();
    if (opacity_ == opacityTarget_ && lean_ == leanTarget_) {
        tick_ = 0;
        return false;
    }
    return true;
}

bool ConstellationBackdropView::on_draw(const Cairo::RefPtr<Cairo::Context>& cr) {
    if (!map_) {
        return true;
    }
    const double w = get_allocated_width();
    const double h = get_allocated_height();
    const double opacity = kEaseOut(opacity_);
    const double v = kEaseOut(lean_);
    // Drawing into a group lets the mask act once on the finished picture instead of on each
    // shape.
    cr->push_group();
    cr->save();
    // Scaling happens about the centre, by up to 1.05 at full lean.
    cr->translate(w / 2, h / 2);
    cr->scale(1 + 0.05 * v, 1 + 0.05 * v);
    cr->translate(-w / 2, -h / 2);
    Gtk::EventBox::on_draw(cr);
    cr->restore();
    // cairomm's pop_group() references the group once more than it releases, so every frame's
    // group and its surface would stay: take cairo's own reference instead.
    const Cairo::RefPtr<Cairo::Pattern> picture(
        new Cairo::Pattern(cairo_pop_group(cr->cobj()), true));
    const double radius = std::max(1.0, h / 2);
    auto mask = Cairo::RadialGradient::create(0, 0, 0, 0, 0, radius);
    // At rest (v = 0) the picture is full up to 58% of the radius, 0.55 at 80% and gone at the
    // rim. At full lean every stop is 1 and the vignette disappears.
    for (auto [o, a] : {std::pair{0.0, 1.0}, std::pair{0.58, 1.0}, std::pair{0.8, 0.55 + 0.45 * v},
                        std::pair{1.0, v}}) {
        mask->add_color_stop_rgba(o, 0, 0, 0, a * opacity);
    }
    Cairo::Matrix m = Cairo::identity_matrix();
    m.translate(w / 2, h / 2);
    m.scale((w / 2) / radius, 1);
    // A pattern matrix leads from drawing space to pattern space, hence the inversion. In an 800
    // by 600 view the circle of radius 300 is stretched by 400/300 to reach the sides.
    m.invert();
    mask->set_matrix(m);
    mask->set_extend(Cairo::EXTEND_PAD);
    cr->set_source(picture);
    cr->mask(mask);
    return true;
}

ConstellationBackdrop::ConstellationBackdrop(ProviderContainer& container) : container_(container) {
    set_visible_window(false);
    set_above_child(true);
    themeConnection_ =
        design::ThemeRuntime::instance().signalChanged().connect([this] { refresh(); });
    // This subscription must stay first in the list, since refresh() cuts the list to one entry to
    // drop the snapshot listener.
    subscriptions_.push_back(container_.listen(
        starMapSwitchesProvider, [this](const auto&) { refresh(); }, false));
    refresh();
}

ConstellationBackdrop::~ConstellationBackdrop() {
    themeConnection_.disconnect();
    subscriptions_.clear();
}

void ConstellationBackdrop::setLaunching(bool launching) {
    // Remembered here as well, so a view created later starts with the present state.
    launching_ = launching;
    if (view_) {
        view_->setLaunching(launching);
    }
}

void ConstellationBackdrop::refresh() {
    const auto switches = container_.read(starMapSwitchesProvider);
    const bool on = design::ThemeRuntime::instance().drawn().isDark() && switches.showStarMap &&
                    switches.showHomeStarMap;
    if (!on) {
        if (view_) {
            remove();
            view_.reset();
            subscriptions_.resize(1);
        }
        return;
    }
    if (view_) {
        return;
    }
    view_ = std::make_unique<ConstellationBackdropView>();
    // The sky factory must be in place before the snapshot listener, because the first snapshot
    // with notes creates the map and reads it.
    view_->setSkyLayerFactory(container_.read(constellationSkyLayerProvider));
    view_->setLaunching(launching_);
    view_->show();
    add(*view_);
    subscriptions_.push_back(container_.listen(
        constellationBackdropSnapshotProvider,
        [this](const AsyncValue<GraphSnapshotPtr>& value) {
            if (const auto* s = value.valueOrNull(); s && view_) {
                view_->setSnapshot(*s);
            }
        },
        true));
}

}  // namespace kestrova::constellation
