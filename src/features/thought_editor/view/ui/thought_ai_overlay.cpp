/*
 * Slides a sheet with the host's content over a note's editor and dims what lies beneath. open_
 * says what is wanted and motion_ where the sheet is: open() and close() set the flag and give
 * slideTo() a target, a tick callback advances the motion, and positionChanged() has the overlay
 * laid out again through childPosition(). The content is made on opening and dropped in
 * finishClose(), once the flag is off and the motion rests at 0. Drags move the same motion and
 * end in close() or a slide back to 1.
 */
#include "features/thought_editor/view/ui/thought_ai_overlay.h"

#include <gtkmm/cssprovider.h>

#include <cmath>

#include "design/widgets/theme_runtime.h"

namespace kestrova::thought_editor::view {
namespace {

bool reduced() {
    return design::ThemeRuntime::reducedMotion();
}

}  // namespace

ThoughtAiOverlay::ThoughtAiOverlay(Gtk::Overlay& overlay, Gtk::Widget& editorView,
                                   ThoughtAiSheetHost host)
    : overlay_(overlay), editorView_(editorView), host_(std::move(host)) {
    glow_.set_name("ai-edge-glow");
    glow_.set_margin_top(56);
    glow_.set_margin_bottom(16);
    glow_.set_valign(Gtk::ALIGN_FILL);
    overlay_.add_overlay(glow_);
    overlay_.set_overlay_pass_through(glow_, true);
    // Without a chat to open there is nothing for the glow to announce.
    glow_.set_no_show_all(true);
    glow_.set_visible(static_cast<bool>(host_.content));
    refreshGlow();

    barrier_.set_name("ai-sheet-barrier");
    barrier_.get_accessible()->set_name(kThoughtAiBarrierLabel);
    barrier_.add_events(Gdk::BUTTON_PRESS_MASK | Gdk::BUTTON_RELEASE_MASK |
                        Gdk::POINTER_MOTION_MASK);
    barrier_.signal_draw().connect([this](const Cairo::RefPtr<Cairo::Context>& cr) {
        cr->set_source_rgba(0, 0, 0, ThoughtAiSheetMotion::kBarrierOpacity * motion_.position());
        cr->paint();
        return true;
    });
    // A show_all() from outside must not bring up the layers of a closed sheet; open() shows them
    // itself.
    barrier_.set_no_show_all(true);
    overlay_.add_overlay(barrier_);

    sheet_.set_name("ai-sheet");
    sheet_.get_style_context()->add_class("kv-ai-sheet");
    auto css = Gtk::CssProvider::create();
    css->load_from_data(
        ".kv-ai-sheet { background-color: @theme_bg_color;"
        " box-shadow: -6px 0 24px alpha(black, 0.22); border-radius: 14px 0 0 14px; }");
    sheet_.get_style_context()->add_provider(css, GTK_STYLE_PROVIDER_PRIORITY_APPLICATION);
    sheet_.set_no_show_all(true);
    overlay_.add_overlay(sheet_);
    // Connected ahead of the overlay's default handler, so a position given by childPosition()
    // wins.
    positionSlot_ = overlay_.signal_get_child_position().connect(
        [this](Gtk::Widget* child, Gdk::Rectangle& rect) { return childPosition(child, rect); },
        false);
    sheet_.add_events(Gdk::KEY_PRESS_MASK);
    sheet_.set_can_focus(true);
    sheet_.signal_key_press_event().connect(
        [this](GdkEventKey* event) {
            // Only these modifiers count, so Num Lock or Caps Lock does not stop the keys from
            // working.
            const auto modifiers =
                event->state & (GDK_CONTROL_MASK | GDK_SHIFT_MASK | GDK_MOD1_MASK | GDK_SUPER_MASK);
            const guint key = gdk_keyval_to_lower(event->keyval);
            // Escape is the back entry; Ctrl+J closes what it opened.
            if ((key == GDK_KEY_Escape && modifiers == 0) ||
                (key == GDK_KEY_j && modifiers == GDK_CONTROL_MASK)) {
                return handleEscape();
            }
            return false;
        },
        false);
    trackDrag(barrier_, barrierDrag_);
    trackDrag(sheet_, sheetDrag_);
}

ThoughtAiOverlay::~ThoughtAiOverlay() {
    // The follower, the position slot and the tick callback all call back into this object, so
    // they go before the layers do. The layers are members and leave the overlay before they are
    // destroyed. close() is not run here, so onClosed is not called.
    follow_.reset();
    positionSlot_.disconnect();
    if (tick_ != 0) {
        sheet_.remove_tick_callback(tick_);
    }
    barrierDrag_.reset();
    sheetDrag_.reset();
    for (Gtk::Widget* layer : std::initializer_list<Gtk::Widget*>{&glow_, &barrier_, &sheet_}) {
        static_cast<Gtk::Container&>(overlay_).remove(*layer);
    }
}

void ThoughtAiOverlay::trackDrag(Gtk::Widget& widget, Glib::RefPtr<Gtk::GestureDrag>& gesture) {
    gesture = Gtk::GestureDrag::create(widget);
    // In the capture phase the gesture sees the pointer before the widgets inside the sheet do, so
    // a drag may begin on top of them.
    gesture->set_propagation_phase(Gtk::PHASE_CAPTURE);
    gesture->signal_drag_begin().connect([this](double, double) {
        lastOffset_ = 0;
        dragBegin();
    });
    gesture->signal_drag_update().connect([this](double offsetX, double) {
        // GTK gives the offset from the drag's start, while dragUpdate() takes steps: offsets of
        // 10 and then 25 become 10 and 15.
        dragUpdate(offsetX - lastOffset_);
        lastOffset_ = offsetX;
    });
    // Only the barrier has taps: moves of 2 and 3 pixels make a distance of 3.6 and close the
    // sheet, while 3 and 3 make 4.2 and count as a drag. On the sheet, a plain click ends in
    // dragEnd() too.
    const bool onBarrier = &widget == &barrier_;
    gesture->signal_drag_end().connect([this, onBarrier](double offsetX, double offsetY) {
        // A tap (no drag to speak of) on the dimmed note goes back to it.
        if (onBarrier && std::hypot(offsetX, offsetY) < 4) {
            close();
            return;
        }
        dragEnd(velocity_);
    });
}

bool ThoughtAiOverlay::childPosition(Gtk::Widget* child, Gdk::Rectangle& rect) {
    const int width = overlay_.get_allocated_width();
    const int height = overlay_.get_allocated_height();
    if (child == &barrier_) {
        rect = Gdk::Rectangle(0, 0, width, height);
        return true;
    }
    if (child == &sheet_) {
        // With a width of 1000 and a fraction of 0.94 the sheet is 940 wide and rests at 60; a
        // shift of 300 puts its left edge at 360.
        const int sheetWidth =
            static_cast<int>(std::round(ThoughtAiSheetMotion::kWidthFraction * width));
        const int shift = static_cast<int>(std::round(motion_.sheetShift(sheetWidth, reduced())));
        rect = Gdk::Rectangle(width - sheetWidth + shift, 0, sheetWidth, height);
        return true;
    }
    // The glow keeps the overlay's default placement by its alignment and margins.
    return false;
}

void ThoughtAiOverlay::open() {
    if (open_ || !host_.content) {
        return;
    }
    // Content is still here when the sheet is opened again before its slide out has finished. A
    // factory that returns nothing leaves the sheet closed.
    if (!content_) {
        content_ = host_.content([this] { close(); });
        if (!content_) {
            return;
        }
        sheet_.add(*content_);
        content_->show_all();
    }
    // Set before follow() runs, because report() passes the flag on and a report may come during
    // that call.
    open_ = true;
    if (host_.follow) {
        follow_ = host_.follow([this](const ThoughtAiReport& shown) { report(shown); });
    }
    barrier_.show();
    sheet_.show();
    // The note beneath is out of the keyboard's reach while the sheet covers it.
    editorView_.set_can_focus(false);
    refreshGlow();
    slideTo(1);
    // The keys go to the panel (or the sheet itself), never to the note beneath it.
    if (!content_->child_focus(Gtk::DIR_TAB_FORWARD)) {
        // Focus on the sheet itself keeps Escape and Ctrl+J working when nothing in the panel
        // takes the focus.
        sheet_.grab_focus();
    }
}

void ThoughtAiOverlay::close() {
    if (!open_) {
        return;
    }
    // Cleared first, so that a further close() from a callback returns at once and
    // positionChanged() may finish the closing.
    open_ = false;
    follow_.reset();
    editorView_.set_can_focus(true);
    auto* window = dynamic_cast<Gtk::Window*>(sheet_.get_toplevel());
    Gtk::Widget* focus = window != nullptr ? window->get_focus() : nullptr;
    // The focus goes to the editor only from the sheet or from nowhere; a focus the user has put
    // elsewhere in the window stays.
    if (focus == nullptr || focus == &sheet_ || focus->is_ancestor(sheet_)) {
        editorView_.child_focus(Gtk::DIR_TAB_FORWARD);
    }
    refreshGlow();
    slideTo(0);
    // slideTo() returns while the slide is still running, so this call can come before
    // finishClose() drops the content.
    if (host_.onClosed) {
        host_.onClosed();
    }
}

void ThoughtAiOverlay::toggle() {
    open_ ? close() : open();
}

bool ThoughtAiOverlay::handleEscape() {
    if (!open_) {
        return false;
    }
    close();
    return true;
}

void ThoughtAiOverlay::setStatus(bool working, bool unread) {
    working_ = working;
    unread_ = unread;
    refreshGlow();
}

void ThoughtAiOverlay::refreshGlow() {
    // The status is kept while the sheet is open but withheld from the glow, so closing brings it
    // back without a new setStatus().
    glow_.setInputs(working_ && !open_, unread_ && !open_);
    const auto label = thoughtAiGlowLabel(open_, working_, unread_);
    glow_.get_accessible()->set_name(label.value_or(""));
    glow_.set_tooltip_text(label.value_or(""));
    glow_.set_has_tooltip(label.has_value());
}

void ThoughtAiOverlay::report(const ThoughtAiReport& shown) {
    // take() comes first, so the reporter sees each report even when the host does not listen.
    if (reporter_.take(shown, open_) && host_.onReport) {
        host_.onReport(shown);
    }
}

void ThoughtAiOverlay::slideTo(double target) {
    motion_.animateTo(target, reduced());
    positionChanged();
    // A tick callback already running carries on towards the new target; a second one would
    // advance the motion twice per frame.
    if (!motion_.animating() || tick_ != 0) {
        return;
    }
    lastFrame_ = 0;
    tick_ = sheet_.add_tick_callback([this](const Glib::RefPtr<Gdk::FrameClock>& clock) {
        const gint64 now = clock->get_frame_time();
        // Frame times are in microseconds, so a gap of 16000 is 0.016 seconds. The first frame has
        // no earlier one to measure from and advances by 0.
        motion_.tick(lastFrame_ == 0 ? 0 : static_cast<double>(now - lastFrame_) / 1e6);
        lastFrame_ = now;
        positionChanged();
        if (!motion_.animating()) {
            // Returning false removes the callback, so the id is cleared to let the next slide add
            // one and to keep the destructor from removing it again.
            tick_ = 0;
            return false;
        }
        return true;
    });
}

void ThoughtAiOverlay::positionChanged() {
    overlay_.queue_resize();
    barrier_.queue_draw();
    // All three are needed: an open sheet dragged to 0 keeps its content until the drag's end
    // decides.
    if (!open_ && motion_.position() <= 0 && !motion_.animating()) {
        finishClose();
    }
}

void ThoughtAiOverlay::finishClose() {
    // Closed and at rest: barrier and sheet are not laid out at all, and the panel goes.
    barrier_.hide();
    sheet_.hide();
    if (content_) {
        // The panel leaves the sheet before it is destroyed, and the next open() calls the factory
        // again.
        sheet_.remove();
        content_.reset();
    }
}

void ThoughtAiOverlay::dragBegin() {
    if (!open_) {
        return;
    }
    // The speed of an earlier drag must not decide this one.
    velocity_ = 0;
    lastDragAt_ = g_get_monotonic_time();
    motion_.dragStart();
}

void ThoughtAiOverlay::dragUpdate(double dx) {
    if (!open_) {
        return;
    }
    const gint64 now = g_get_monotonic_time();
    const double dt = static_cast<double>(now - lastDragAt_) / 1e6;
    // The speed is that of the latest step: 12 pixels in 0.016 seconds make 750 per second. Two
    // updates at the same instant keep the previous speed instead of dividing by zero.
    if (dt > 0) {
        velocity_ = dx / dt;
    }
    lastDragAt_ = now;
    motion_.dragUpdate(dx, overlay_.get_allocated_width());
    positionChanged();
}

void ThoughtAiOverlay::dragEnd(double velocityX) {
    if (!open_) {
        return;
    }
    // The motion decides from where the sheet is let go and how fast; a sheet that is not to close
    // slides back to fully open.
    if (motion_.dragEnd(velocityX, reduced())) {
        close();
    } else {
        slideTo(1);
    }
}

}  // namespace kestrova::thought_editor::view
