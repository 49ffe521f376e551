/*
 * Plays a short bat animation over a band of the screen, at most once per widget. The first
 * on_map() queues an idle callback that starts an asynchronous check; a yes leads to startVisit(),
 * which records the start time and installs a frame callback. From then on the elapsed time drives
 * everything: on_draw() turns visitSeconds() into a frame and paints the hanging or the flying
 * bat, and the callback ends the visit when the time is up. The shared alive_ flag tells the
 * pending steps whether the widget still exists.
 */
#include "features/home_screen/widgets/settings_bat.h"

#include <glibmm/main.h>

#include <cmath>

#include "core/log/debug_log.h"
#include "design/widgets/cairo_effects.h"
#include "design/widgets/theme_runtime.h"

namespace kestrova::home {

namespace {

// A bat hanging head down from the top of its box: folded wings around the body, ears below.
void paintHangingBat(const Cairo::RefPtr<Cairo::Context>& cr, double w, double h, bool eyesClosed,
                     design::Argb color) {
    design::cairo::setColor(cr, color);
    cr->move_to(w / 2 - 2, 0);  // the feet on the edge
    cr->line_to(w / 2 + 2, 0);
    cr->line_to(w / 2 + 2, 6);
    cr->line_to(w / 2 - 2, 6);
    cr->fill();
    // The body is a unit circle scaled to an ellipse. Restoring before the fill keeps the path but
    // drops the scale. Vertically it covers 0.05 to 0.85 of the height, so it overlaps both the
    // feet and the ears.
    cr->save();
    cr->translate(w / 2, h * 0.45);
    cr->scale(w * 0.42, h * 0.4);
    cr->arc(0, 0, 1, 0, 2 * M_PI);
    cr->restore();
    cr->fill();
    // The ears point down.
    for (const double side : {-1.0, 1.0}) {
        cr->move_to(w / 2 + side * 4, h * 0.78);
        cr->line_to(w / 2 + side * 9, h);
        cr->line_to(w / 2 + side * 10, h * 0.74);
        cr->fill();
    }
    cr->set_source_rgba(1, 0.92, 0.6, 0.95);
    if (eyesClosed) {
        cr->set_line_width(1.2);
        for (const double side : {-1.0, 1.0}) {
            cr->move_to(w / 2 + side * 5 - 2, h * 0.7);
            cr->line_to(w / 2 + side * 5 + 2, h * 0.7);
        }
        cr->stroke();
    } else {
        for (const double side : {-1.0, 1.0}) {
            cr->arc(w / 2 + side * 5, h * 0.7, 1.6, 0, 2 * M_PI);
            cr->fill();
        }
    }
}

// A bat in flight, its wings raised or lowered by the phase (-1..1).
void paintFlyingBat(const Cairo::RefPtr<Cairo::Context>& cr, double w, double h, double phase,
                    design::Argb color) {
    design::cairo::setColor(cr, color);
    const double cx = w / 2;
    const double cy = h / 2;
    // Cairo's y grows downwards, so a positive phase raises the tips: with h = 40 the centre is
    // 20, phase 1 puts the tip at 2 and phase -1 at 38.
    const double tip = cy - phase * h * 0.45;
    for (const double side : {-1.0, 1.0}) {
        cr->move_to(cx, cy);
        cr->curve_to(cx + side * w * 0.2, tip - h * 0.1, cx + side * w * 0.4, tip,
                     cx + side * w / 2, tip + h * 0.05);
        cr->curve_to(cx + side * w * 0.38, cy + h * 0.1, cx + side * w * 0.25, cy + h * 0.05, cx,
                     cy + h * 0.15);
        cr->close_path();
        cr->fill();
    }
    cr->save();
    cr->translate(cx, cy + h * 0.05);
    cr->scale(w * 0.09, h * 0.22);
    cr->arc(0, 0, 1, 0, 2 * M_PI);
    cr->restore();
    cr->fill();
}

}  // namespace

SettingsBat::SettingsBat(SettingsBatPorts ports) : ports_(std::move(ports)) {
    set_name(kName);
    set_size_request(-1, kBandHeight);
    set_valign(Gtk::ALIGN_START);
    set_can_focus(false);
}

SettingsBat::~SettingsBat() {
    *alive_ = false;
    if (tick_ != 0) {
        gtk_widget_remove_tick_callback(GTK_WIDGET(gobj()), tick_);
    }
}

double SettingsBat::visitSeconds() const {
    if (!visiting_) {
        return 0;
    }
    // Monotonic time keeps a change of the system clock from disturbing the visit. The cap makes a
    // late frame return exactly kBatVisitSeconds, which the tick callback's >= test still accepts
    // as the end.
    return std::min(kBatVisitSeconds,
                    static_cast<double>(g_get_monotonic_time() - startUs_) / 1'000'000.0);
}

void SettingsBat::on_map() {
    Gtk::DrawingArea::on_map();
    if (checked_) {
        return;  // one check per view
    }
    // Set before the check runs, so a second map while it is pending does not queue another.
    checked_ = true;
    // After the first frame: the check reads the festive state and the stored year.
    const std::weak_ptr<bool> alive = alive_;
    Glib::signal_idle().connect_once([this, alive] {
        if (alive.expired()) {
            return;
        }
        SettingsBatPorts ports = ports_;
        // The check's own mounted test is kept and narrowed: it also turns false once this widget
        // is gone. It holds copies, not `this`, so it can be called after the widget's
        // destruction.
        ports.mounted = [alive, inner = ports_.mounted] {
            return !alive.expired() && (!inner || inner());
        };
        // The coroutine lambda captures nothing and takes its state as parameters, because those
        // are kept in the coroutine frame. Captures would live in the temporary lambda object,
        // which is gone after this statement while the check may still be waiting.
        spawn(
            [](SettingsBat* self, std::weak_ptr<bool> alive, SettingsBatPorts ports) -> Task<void> {
                try {
                    auto checking = checkSettingsBatVisit(std::move(ports));
                    const bool visit = co_await std::move(checking);
                    // The widget may have been destroyed during the wait, so the flag is tested
                    // before `self` is touched.
                    if (visit && !alive.expired()) {
                        self->startVisit();
                    }
                } catch (const std::exception& e) {
                    debugLog(std::string("The settings bat stays away: ") + e.what());
                }
            }(this, alive, std::move(ports)),
            "settings bat visit");
    });
}

void SettingsBat::startVisit() {
    visiting_ = true;
    startUs_ = g_get_monotonic_time();
    tick_ = gtk_widget_add_tick_callback(
        GTK_WIDGET(gobj()),
        [](GtkWidget*, GdkFrameClock*, gpointer data) -> gboolean {
            auto* self = static_cast<SettingsBat*>(data);
            self->queue_draw();
            if (self->visitSeconds() >= kBatVisitSeconds) {
                // Returning G_SOURCE_REMOVE drops the callback, so its id is cleared first; the
                // destructor would otherwise try to remove it again.
                self->tick_ = 0;
                self->endVisit();
                return G_SOURCE_REMOVE;
            }
            return G_SOURCE_CONTINUE;
        },
        this, nullptr);
}

void SettingsBat::endVisit() {
    visiting_ = false;
    // With visiting_ false, on_draw() paints nothing, so this redraw wipes the last frame.
    queue_draw();
}

bool SettingsBat::on_draw(const Cairo::RefPtr<Cairo::Context>& cr) {
    if (!visiting_) {
        return true;
    }
    const BatFrame f = settingsBatFrame(visitSeconds(), get_allocated_width());
    const design::Argb color = settingsBatColor(design::ThemeRuntime::instance().drawn().isDark());
    cr->save();
    if (f.flying) {
        cr->translate(f.x, f.y);
        // The wings and body overlap. Painting them into a group and fading the group as a whole
        // keeps the overlaps from showing through as darker patches.
        cr->push_group();
        paintFlyingBat(cr, f.width, f.height, f.wingPhase, color);
        cr->pop_group_to_source();
        cr->paint_with_alpha(f.opacity);
    } else {
        // The origin moves to the middle of the top edge before rotating, so the bat sways about
        // its feet; the shift back by half the width restores the box's left edge.
        cr->translate(f.x + f.width / 2, f.y);
        cr->rotate(f.angle);
        cr->translate(-f.width / 2, 0);
        paintHangingBat(cr, f.width, f.height, f.eyesClosed, color);
    }
    cr->restore();
    return true;
}

}  // namespace kestrova::home
