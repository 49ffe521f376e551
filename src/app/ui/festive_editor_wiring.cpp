#include "app/ui/festive_editor_wiring.h"

#include <glibmm/main.h>
#include <gtkmm/drawingarea.h>

#include <algorithm>
#include <cmath>

#include "design/motion/easing.h"
#include "design/widgets/theme_runtime.h"
#include "features/festive/widgets/cat_call.h"
#include "features/festive/widgets/festive_figures.h"

namespace kestrova {
namespace {

constexpr double kGhostMicros = 1'500'000;
constexpr double kGhostWidth = 16;
constexpr double kGhostHeight = 18;
constexpr design::CubicCurve kEaseOut{0.0, 0.0, 0.58, 1.0};

// One rising ghost over the whole overlay (which passes the pointer through); it leaves the
// overlay once its animation has run.
class BooGhost : public Gtk::DrawingArea {
  public:
    BooGhost(double x, double y) : x_(x), y_(y) {
        add_tick_callback([this](const Glib::RefPtr<Gdk::FrameClock>& clock) {
            const double now = static_cast<double>(clock->get_frame_time());
            if (start_ < 0) {
                start_ = now;
            }
            progress_ = std::clamp((now - start_) / kGhostMicros, 0.0, 1.0);
            queue_draw();
            if (progress_ < 1) {
                return true;
            }
            // Not from inside its own tick: the widget goes with its removal.
            Glib::signal_idle().connect_once(sigc::mem_fun(*this, &BooGhost::leave));
            return false;
        });
    }

  private:
    bool on_draw(const Cairo::RefPtr<Cairo::Context>& cr) override {
        const double t = progress_;
        const double shake = t < 0.25 ? 2.2 * std::sin(120 * t) * (1 - t / 0.25) : 0;
        const double left = x_ + 4 + shake + 6 * std::sin(8 * t);
        const double top = y_ - 30 - 38 * kEaseOut(t);
        const double opacity = std::clamp(t < 0.15 ? t / 0.15 : 1 - (t - 0.15) / 0.85, 0.0, 1.0);
        cr->save();
        cr->translate(left, top);
        festive::GhostPainter{.progress = t, .opacity = opacity}.paint(cr, kGhostWidth,
                                                                       kGhostHeight);
        cr->restore();
        return true;
    }

    void leave() {
        if (auto* parent = dynamic_cast<Gtk::Container*>(get_parent())) {
            parent->remove(*this);  // managed: this is the last reference
        }
    }

    double x_;
    double y_;
    double start_ = -1;
    double progress_ = 0;
};

}  // namespace

void showEditorBooGhost(Gtk::Overlay& overlay, double x, double y) {
    if (design::ThemeRuntime::reducedMotion()) {
        return;
    }
    auto* ghost = Gtk::make_managed<BooGhost>(x, y);
    ghost->set_can_focus(false);
    overlay.add_overlay(*ghost);
    overlay.set_overlay_pass_through(*ghost, true);
    ghost->show();
}

void wireFestiveEditor(thought_editor::view::ThoughtEditorPageOptions& options) {
    options.festive.callCat = [](double x, double y) { festive::CatCall::instance().call({x, y}); };
    options.festive.showBooGhost = &showEditorBooGhost;
}

}  // namespace kestrova
