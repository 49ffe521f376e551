#include "features/home_screen/widgets/phone_folders_slide.h"

#include <glib.h>
#include <glibmm/main.h>
#include <gtkmm/window.h>

#include <cmath>

#include "design/motion/motion_clock.h"
#include "design/widgets/cairo_effects.h"
#include "design/widgets/theme_runtime.h"
#include "features/home_screen/logic/phone_folders_motion.h"

namespace kestrova::home {

namespace {
constexpr int kFrameMs = 16;
constexpr double kPageDragStart = 12;  // px of sideways travel before the page follows
constexpr std::int64_t kSpeedWindowUs = 100000;
}  // namespace

PhoneFoldersSlide::PhoneFoldersSlide(Ports ports) : ports_(std::move(ports)) {
    set_name("phone-folders-slide");
    set_no_show_all(true);
    signal_draw().connect(sigc::mem_fun(*this, &PhoneFoldersSlide::onDraw), false);

    edge_.set_name("phone-folders-edge");
    edge_.set_visible_window(false);
    edge_.set_size_request(kPhoneFoldersEdgeWidth, -1);
    edge_.set_halign(Gtk::ALIGN_START);
    edge_.set_valign(Gtk::ALIGN_FILL);
    edge_.set_no_show_all(true);
    edge_.add_events(Gdk::BUTTON_PRESS_MASK | Gdk::BUTTON_RELEASE_MASK | Gdk::BUTTON1_MOTION_MASK);
    // The strip only hears moves while pressed, and each of them counts towards a fling's speed
    // (see keepEveryMove()): never merged, also not those queued behind the press.
    edge_.signal_realize().connect([this] {
        if (auto window = edge_.get_window()) {
            window->set_event_compression(false);
        }
    });
    edge_.signal_button_press_event().connect([this](GdkEventButton* e) {
        if (e->button != 1 || e->type != GDK_BUTTON_PRESS) {
            return false;
        }
        edgeDown_ = true;
        lastX_ = e->x_root;
        samples_.clear();
        sample(e->x_root);
        keepEveryMove(e->window);
        return true;
    });
    edge_.signal_motion_notify_event().connect([this](GdkEventMotion* e) {
        if (!edgeDown_) {
            return false;
        }
        const double dx = e->x_root - lastX_;
        lastX_ = e->x_root;
        sample(e->x_root);
        if (dx != 0) {
            dragBy(dx);
        }
        return true;
    });
    edge_.signal_button_release_event().connect([this](GdkEventButton* e) {
        if (!edgeDown_ || e->button != 1) {
            return false;
        }
        edgeDown_ = false;
        mergeMovesAgain();
        dragEnd(velocity());
        return true;
    });
}

PhoneFoldersSlide::~PhoneFoldersSlide() {
    mergeMovesAgain();
    tick_.disconnect();
    switchIdle_.disconnect();
}

void PhoneFoldersSlide::attachPageDrag(Gtk::Window* window) {
    pageDrag_.reset();
    pageDragging_ = false;
    if (window == nullptr || ports_.page == nullptr) {
        return;
    }
    // On the window, ahead of the rows: the page's own views hold the pointer otherwise. Rows
    // keep their taps until the drag turns sideways.
    pageDrag_ = Gtk::GestureDrag::create(*window);
    pageDrag_->set_propagation_phase(Gtk::PHASE_CAPTURE);
    pageDrag_->signal_drag_begin().connect([this, window](double x, double y) {
        pageDragging_ = false;
        pageDragX_ = 0;
        int px = 0;
        int py = 0;
        Gtk::Widget& page = *ports_.page;
        pageDragOnPage_ =
            pageActive_ && !moving() && page.get_mapped() &&
            window->translate_coordinates(page, static_cast<int>(x), static_cast<int>(y), px, py) &&
            px >= 0 && py >= 0 && px < page.get_allocated_width() &&
            py < page.get_allocated_height();
        if (pageDragOnPage_) {
            GdkEvent* press = gtk_get_current_event();  // a copy
            keepEveryMove(press != nullptr ? press->any.window : nullptr);
            if (press != nullptr) {
                gdk_event_free(press);
            }
        }
    });
    pageDrag_->signal_drag_update().connect([this](double x, double y) {
        if (!pageDragOnPage_) {
            return;
        }
        if (!pageDragging_) {
            if (std::abs(x) < kPageDragStart || std::abs(x) < 1.5 * std::abs(y)) {
                return;
            }
            pageDragging_ = true;
            pageDrag_->set_state(Gtk::EVENT_SEQUENCE_CLAIMED);
            samples_.clear();
        }
        sample(x);
        const double dx = x - pageDragX_;
        pageDragX_ = x;
        dragBy(dx);
    });
    const auto ended = [this] {
        mergeMovesAgain();
        if (pageDragging_) {
            pageDragging_ = false;
            dragEnd(velocity());
        }
    };
    pageDrag_->signal_drag_end().connect([ended](double, double) { ended(); });
    pageDrag_->signal_cancel().connect([ended](GdkEventSequence*) { ended(); });
}

void PhoneFoldersSlide::setPageActive(bool active) {
    pageActive_ = active;
}

void PhoneFoldersSlide::open() {
    if (design::ThemeRuntime::reducedMotion()) {
        stop(true);
        ports_.showPage(true);
        return;
    }
    if (!moving() && value_ >= 1) {
        return;
    }
    begin(false, true);
    animateTo(1);
}

void PhoneFoldersSlide::close() {
    if (design::ThemeRuntime::reducedMotion()) {
        hideNow();
        return;
    }
    if (!moving() && value_ <= 0) {
        return;
    }
    begin(true, true);
    animateTo(0);
}

void PhoneFoldersSlide::hideNow() {
    stop(false);
    ports_.showPage(false);
}

void PhoneFoldersSlide::stop(bool pageShown) {
    tick_.disconnect();
    switchIdle_.disconnect();
    switchPending_ = false;
    edgeDown_ = false;
    mergeMovesAgain();
    value_ = pageShown ? 1 : 0;
    page_ = {};
    hide();
}

void PhoneFoldersSlide::dragBy(double dx) {
    if (!moving()) {
        // A drag on the shown page must keep the page under it (its gesture ends when hidden).
        const bool fromPage = value_ >= 0.5;
        begin(fromPage, !fromPage);
    }
    tick_.disconnect();
    value_ = phoneFoldersDragged(value_, dx, width());
    queue_draw();
}

void PhoneFoldersSlide::dragEnd(double speed) {
    if (!moving()) {
        return;
    }
    const double target = phoneFoldersSettlesOpen(value_, speed) ? 1 : 0;
    if (design::ThemeRuntime::reducedMotion()) {
        value_ = target;
        settle();
        return;
    }
    animateTo(target);
}

PhoneFoldersSlide::Shot PhoneFoldersSlide::capture(Gtk::Widget& widget) {
    Shot shot;
    const int w = widget.get_allocated_width();
    const int h = widget.get_allocated_height();
    if (w < 2 || h < 2 || !widget.get_realized() || !widget.get_visible()) {
        return shot;
    }
    shot.surface = Cairo::ImageSurface::create(Cairo::FORMAT_ARGB32, w, h);
    auto cr = Cairo::Context::create(shot.surface);
    gtk_widget_draw(widget.gobj(), cr->cobj());
    if (Gtk::Widget* over = get_parent()) {
        widget.translate_coordinates(*over, 0, 0, shot.x, shot.y);
    }
    return shot;
}

void PhoneFoldersSlide::begin(bool fromPage, bool mayShowOther) {
    if (moving()) {
        return;
    }
    // Pictures are taken when the layer draws, after the views are laid out; the view under
    // the layer switches after the first one so the second can be taken too.
    (fromPage ? page_ : list_) = {};
    if (mayShowOther) {
        (fromPage ? list_ : page_) = {};
    }
    pageShownUnder_ = fromPage;
    switchPending_ = mayShowOther;
    show();
    queue_draw();
}

void PhoneFoldersSlide::animateTo(double target) {
    tick_.disconnect();
    animFrom_ = value_;
    animTo_ = target;
    animStart_ = design::motionNowUs();
    tick_ = Glib::signal_timeout().connect(
        [this] {
            const double elapsedMs = (design::motionNowUs() - animStart_) / 1000.0;
            value_ = phoneFoldersAnimated(animFrom_, animTo_, elapsedMs);
            if (elapsedMs >= kPhoneFoldersMs) {
                value_ = animTo_;
                settle();
                return false;
            }
            queue_draw();
            return true;
        },
        kFrameMs);
}

void PhoneFoldersSlide::settle() {
    tick_.disconnect();
    switchIdle_.disconnect();
    switchPending_ = false;
    const bool shown = value_ >= 1;
    page_ = {};
    hide();
    ports_.showPage(shown);
}

double PhoneFoldersSlide::width() const {
    const Gtk::Widget* over = get_parent();
    return over != nullptr ? over->get_allocated_width() : get_allocated_width();
}

namespace {
// When the event being handled happened (its own time stamp), else now. A fling is judged by
// when the pointer moved, not by when a busy main loop got round to the events: read late,
// a quick fling looked held still before it was let go.
std::int64_t eventTimeUs() {
    const guint32 ms = gtk_get_current_event_time();
    return ms != GDK_CURRENT_TIME ? static_cast<std::int64_t>(ms) * 1000 : g_get_monotonic_time();
}
}  // namespace

void PhoneFoldersSlide::sample(double x) {
    const std::int64_t now = eventTimeUs();
    samples_.emplace_back(now, x);
    while (samples_.size() > 2 && now - samples_.front().first > kSpeedWindowUs) {
        samples_.pop_front();
    }
}

// A busy loop merges the moves it finds queued into the last of them. A fling's speed is read
// from the moves of its last moments; merged, the press held before it would count as part of
// the fling, and the same hand would fling slower the slower the loop.
void PhoneFoldersSlide::keepEveryMove(GdkWindow* pressedIn) {
    mergeMovesAgain();
    if (pressedIn == nullptr) {
        return;
    }
    everyMoveWindow_ = Glib::wrap(pressedIn, true);
    mergedMovesBefore_ = everyMoveWindow_->get_event_compression();
    everyMoveWindow_->set_event_compression(false);
}

void PhoneFoldersSlide::mergeMovesAgain() {
    if (everyMoveWindow_) {
        everyMoveWindow_->set_event_compression(mergedMovesBefore_);
        everyMoveWindow_.reset();
    }
}

double PhoneFoldersSlide::velocity() const {
    if (samples_.size() < 2) {
        return 0;
    }
    const double seconds = (samples_.back().first - samples_.front().first) / 1e6;
    if (seconds <= 0 || eventTimeUs() - samples_.back().first > kSpeedWindowUs) {
        return 0;  // held still before letting go
    }
    return (samples_.back().second - samples_.front().second) / seconds;
}

bool PhoneFoldersSlide::onDraw(const Cairo::RefPtr<Cairo::Context>& cr) {
    if (pageShownUnder_ && !page_.surface) {
        page_ = capture(*ports_.page);
    } else if (!pageShownUnder_ && !list_.surface) {
        list_ = capture(*ports_.list);
    }
    if (switchPending_) {
        switchPending_ = false;
        switchIdle_ = Glib::signal_idle().connect([this] {
            pageShownUnder_ = !pageShownUnder_;
            ports_.showPage(pageShownUnder_);
            queue_draw();
            return false;
        });
    }
    const auto ink = design::ThemeRuntime::instance().drawn().inkTokens();
    const double w = get_allocated_width();
    const double h = get_allocated_height();
    design::cairo::setColor(cr, ink.surface);
    cr->paint();
    if (list_.surface) {
        cr->set_source(list_.surface, list_.x, list_.y);
        cr->paint();
    }
    cr->set_source_rgba(0, 0, 0, phoneFoldersScrim(value_));
    cr->rectangle(0, 0, w, h);
    cr->fill();
    const double offset = phoneFoldersOffset(w, value_);
    if (page_.surface) {
        const double pw = page_.surface->get_width();
        const double ph = page_.surface->get_height();
        cr->rectangle(page_.x + offset, page_.y, pw, ph);
        design::cairo::setColor(cr, ink.surface);
        cr->fill();
        cr->set_source(page_.surface, page_.x + offset, page_.y);
        cr->paint();
    } else {
        cr->rectangle(offset, 0, w, h);
        design::cairo::setColor(cr, ink.surface);
        cr->fill();
    }
    return true;
}

}  // namespace kestrova::home
