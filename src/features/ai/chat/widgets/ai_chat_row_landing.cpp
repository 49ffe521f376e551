/*
 * Runs the light over a row by keeping a clock in step with the unread flag and the motion
 * setting, and by redrawing while that clock runs. Changes of either, and mapping, go through
 * sync(), which updates the clock and then starts or stops the frame tick. The tick only queues
 * redraws; on_draw() asks the clock for the current frame, builds the scene around currentPoint()
 * and passes it to the painter.
 */
#include "features/ai/chat/widgets/ai_chat_row_landing.h"

#include <glib.h>
#include <gtkmm/settings.h>

#include "design/widgets/theme_runtime.h"
#include "features/ai/chat/widgets/ai_chat_row_landing_painter.h"

namespace kestrova::ai {

AiChatRowLanding::AiChatRowLanding(std::int64_t seed) : clock_(seed), seed_(seed) {
    set_visible_window(false);
    // Above the drawn children (the status ring and dot have windows of their own).
    set_above_child(true);
    set_app_paintable(true);
    themeChanged_ =
        design::ThemeRuntime::instance().signalChanged().connect([this] { queue_draw(); });
    if (auto settings = Gtk::Settings::get_default()) {
        motionChanged_ =
            settings->property_gtk_enable_animations().signal_changed().connect([this] { sync(); });
    }
}

AiChatRowLanding::~AiChatRowLanding() {
    // Both signals belong to objects that can outlive the row, and their handlers capture this, so
    // they must be cut here.
    themeChanged_.disconnect();
    motionChanged_.disconnect();
    stopTick();
}

double AiChatRowLanding::nowMs() {
    return static_cast<double>(g_get_monotonic_time()) / 1000.0;
}

void AiChatRowLanding::setUnread(bool unread) {
    unread_ = unread;
    sync();
}

void AiChatRowLanding::sync() {
    clock_.sync(unread_, design::ThemeRuntime::reducedMotion(), nowMs());
    // An unmapped row starts no tick even if the clock runs; on_map() calls sync() again and
    // starts it then.
    if (clock_.running() && get_mapped()) {
        ensureTick();
    } else if (!clock_.running()) {
        stopTick();
    }
    queue_draw();
}

void AiChatRowLanding::on_map() {
    Gtk::EventBox::on_map();
    sync();
}

void AiChatRowLanding::on_unmap() {
    stopTick();
    Gtk::EventBox::on_unmap();
}

void AiChatRowLanding::ensureTick() {
    if (tick_ != 0) {
        return;
    }
    tick_ = add_tick_callback([this](const Glib::RefPtr<Gdk::FrameClock>&) {
        // Queued before the check, so one more draw follows the clock's stop and clears the last
        // light.
        queue_draw();
        if (!clock_.running()) {
            // Returning false removes the callback, so the id is cleared for stopTick() not to
            // remove it twice.
            tick_ = 0;
            return false;
        }
        return true;
    });
}

void AiChatRowLanding::stopTick() {
    if (tick_ != 0) {
        remove_tick_callback(tick_);
        tick_ = 0;
    }
}

LandingPoint AiChatRowLanding::currentPoint() const {
    const double w = get_allocated_width();
    const double h = get_allocated_height();
    const bool rtl = get_direction() == Gtk::TEXT_DIR_RTL;
    std::optional<LandingMarkBox> box;
    // Without a mapped mark of some width the box stays empty, and the point is worked out from
    // the row's size and direction alone.
    if (mark_ != nullptr && mark_->get_mapped() && mark_->get_allocated_width() > 0) {
        int x = 0;
        int y = 0;
        if (mark_->translate_coordinates(const_cast<AiChatRowLanding&>(*this), 0, 0, x, y)) {
            box = LandingMarkBox{static_cast<double>(x), static_cast<double>(y),
                                 static_cast<double>(mark_->get_allocated_width()),
                                 static_cast<double>(mark_->get_allocated_height())};
        }
    }
    return landingPoint(box, w, h, rtl);
}

bool AiChatRowLanding::on_draw(const Cairo::RefPtr<Cairo::Context>& cr) {
    // The children are drawn first, so the light lies over them.
    Gtk::EventBox::on_draw(cr);
    painted_ = false;
    const std::optional<AiChatRowLandingClock::Frame> frame = clock_.frame(nowMs());
    if (!frame || design::ThemeRuntime::reducedMotion()) {
        return false;
    }
    const double w = get_allocated_width();
    const double h = get_allocated_height();
    const LandingSceneInput in{.width = w,
                               .height = h,
                               .value = frame->value,
                               .idle = frame->idle,
                               .dark = design::ThemeRuntime::instance().drawn().isDark(),
                               .seed = seed_,
                               .point = currentPoint()};
    const std::vector<LandingShape> scene = landingScene(in);
    paintAiChatRowLanding(cr, w, h, scene, get_direction() == Gtk::TEXT_DIR_RTL);
    painted_ = !scene.empty();
    return false;
}

}  // namespace kestrova::ai
