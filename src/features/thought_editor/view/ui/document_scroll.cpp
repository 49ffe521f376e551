// Following the caret in a scroller around the view. Where the text view is laid out at its full
// height inside a viewport, GtkTextView's own scrolling (scroll_mark_onscreen, Page Up/Down) has
// nothing to move: the view moves the outer scroller itself. The note page lets the view scroll
// itself; the outer scroller's path serves hosts that stack it with other widgets.
#include <gtkmm/scrolledwindow.h>
#include <gtkmm/viewport.h>

#include <algorithm>
#include <utility>

#include "features/thought_editor/view/caret_follow.h"
#include "features/thought_editor/view/ui/document_view.h"

namespace kestrova::thought_editor::view {

namespace {

// A reveal aims again on each frame until, two frames in a row, the caret's line showed with
// every line between the top of the shown part and it laid out, and nothing moved. The first aim
// runs before the frame's layout (a line an edit just added may lie below the scroller's old
// end), a view just rebuilt is laid out over its first frames, and GTK gives a line it has not
// laid out yet no height: until then the caret's place says nothing, and on a slow machine the
// layout takes longer than any count of frames. It ends early when the user scrolls or clicks,
// when the caret goes elsewhere, or when the view is no longer shown.
constexpr int kRevealSettledFrames = 2;
// The least height of a line of text, for the check boxes made ahead of the shown part.
constexpr int kLeastLineHeight = 16;

bool invisibleAt(const Gtk::TextIter& iter) {
    const auto tags = iter.get_tags();
    return std::any_of(tags.begin(), tags.end(), [](const auto& tag) {
        return tag->property_invisible_set() && tag->property_invisible();
    });
}

}  // namespace

DocumentView::OuterScroller DocumentView::outerScroller() {
    auto* scroller = dynamic_cast<Gtk::ScrolledWindow*>(get_ancestor(GTK_TYPE_SCROLLED_WINDOW));
    auto* viewport =
        scroller != nullptr ? dynamic_cast<Gtk::Viewport*>(scroller->get_child()) : nullptr;
    if (viewport == nullptr) {
        return {};  // none, or the text view scrolls itself (also inside a scrollable column)
    }
    Gtk::Widget* content = viewport->get_child();
    if (content == nullptr) {
        return {};
    }
    return {scroller->get_vadjustment(), content};
}

Gdk::Rectangle DocumentView::shownBufferRect() const {
    auto* self = const_cast<DocumentView*>(this);
    Gdk::Rectangle visible;
    self->get_visible_rect(visible);
    const auto outer = self->outerScroller();
    int top = 0;
    int unused = 0;
    if (!outer.adjustment ||
        !outer.content->translate_coordinates(
            *self, 0, static_cast<int>(outer.adjustment->get_value()), unused, top)) {
        return visible;
    }
    int bufferTop = 0;
    self->window_to_buffer_coords(Gtk::TEXT_WINDOW_WIDGET, 0, top, unused, bufferTop);
    const int from = std::max(visible.get_y(), bufferTop);
    const int to = std::min(visible.get_y() + visible.get_height(),
                            bufferTop + static_cast<int>(outer.adjustment->get_page_size()));
    return Gdk::Rectangle(visible.get_x(), from, visible.get_width(), std::max(0, to - from));
}

bool DocumentView::textOutgrewItsWindow() {
    // GtkTextView keeps its text in an offscreen surface the size of its text window whenever
    // the text is larger than that window. Laid out at full height in an outer scroller the window
    // is the whole note, and the X server refuses a surface that tall (BadAlloc ends the process).
    // While a long note loads, its text grows past the window between an allocation and the
    // draw after it: that draw waits for the next allocation.
    constexpr int kTallestCachedWindow = 16000;
    GdkWindow* text = gtk_text_view_get_window(gobj(), GTK_TEXT_WINDOW_TEXT);
    if (text == nullptr) {
        return false;
    }
    const int height = gdk_window_get_height(text);
    const int width = gdk_window_get_width(text);
    if (std::max(height, width) <= kTallestCachedWindow) {
        return false;
    }
    const auto v = get_vadjustment();
    const auto h = get_hadjustment();
    const bool outgrown = (v && v->get_upper() > height) || (h && h->get_upper() > width);
    if (outgrown) {
        queue_resize();
    }
    return outgrown;
}

void DocumentView::attachWidgetsNearShown() {
    if (!binding_->widgetsDue() || attachWidgets_.connected()) {
        return;
    }
    const Gdk::Rectangle shown = shownBufferRect();
    const int margin = std::max(shown.get_height(), 400);
    auto lineAt = [this](int y) {
        Gtk::TextIter iter;
        int top = 0;
        get_line_at_y(iter, std::max(0, y), top);
        return iter.get_line();
    };
    const int first = lineAt(shown.get_y() - margin);
    // GTK gives the lines it has not laid out yet no height: below the laid-out part every y
    // is the buffer's last line, and a long note filling in had every check box of its filled
    // part made at once (each made box lays its line out in the next allocation: minutes of a
    // held window for 22,560 tasks). No more lines than the range holds at the least height a
    // line takes.
    const int most = (shown.get_height() + 2 * margin) / kLeastLineHeight + 1;
    const int last = std::min(lineAt(shown.get_y() + shown.get_height() + margin), first + most);
    if (!binding_->widgetsDueBetween(first, last)) {
        return;
    }
    // Before the next frame's layout and draw, which run at a lower priority.
    attachWidgets_ = Glib::signal_idle().connect(
        [this, first, last] {
            binding_->attachWidgetsBetween(first, last);
            return false;
        },
        Glib::PRIORITY_HIGH_IDLE);
}

void DocumentView::revealCaret() {
    revealSettled_ = 0;
    revealLast_ = {};
    revealCaretAt_ = binding_->positionAt(get_buffer()->get_insert()->get_iter());
    // A scroll the user makes (wheel, touchpad, scrollbar) while the reveal runs is theirs to
    // keep; the reveal's own moves and GTK's run outside any input event.
    const auto outer = outerScroller();
    const auto adjustment = outer.adjustment ? outer.adjustment : get_vadjustment();
    revealUserScroll_.disconnect();
    if (adjustment) {
        revealUserScroll_ = adjustment->signal_value_changed().connect([this] {
            if (GdkEvent* event = gtk_get_current_event()) {
                const GdkEventType type = event->type;
                gdk_event_free(event);
                if (type == GDK_SCROLL || type == GDK_BUTTON_PRESS || type == GDK_MOTION_NOTIFY ||
                    type == GDK_BUTTON_RELEASE || type == GDK_TOUCH_UPDATE) {
                    endReveal();
                }
            }
        });
    }
    if (revealTick_ != 0) {
        return;
    }
    revealTick_ = add_tick_callback([this](const Glib::RefPtr<Gdk::FrameClock>&) {
        if (!get_mapped() || !revealCaretAt_ ||
            binding_->positionAt(get_buffer()->get_insert()->get_iter()) != revealCaretAt_) {
            revealTick_ = 0;  // returning false removes it
            endReveal();
            return false;
        }
        const auto caret = caretRect();
        const bool shown = revealCaretNow(caret) && linesLaidOutDownToCaret();
        const RevealGeometry now = revealGeometry();
        revealSettled_ = shown && now == revealLast_ ? revealSettled_ + 1 : (shown ? 1 : 0);
        revealLast_ = now;
        if (revealSettled_ < kRevealSettledFrames) {
            return true;
        }
        revealTick_ = 0;
        endReveal();
        return false;
    });
}

void DocumentView::endReveal() {
    revealUserScroll_.disconnect();
    if (revealTick_ != 0) {
        remove_tick_callback(std::exchange(revealTick_, 0));
    }
}

DocumentView::RevealGeometry DocumentView::revealGeometry() {
    const auto outer = outerScroller();
    const auto adjustment = outer.adjustment ? outer.adjustment : get_vadjustment();
    int top = 0;
    int height = 0;
    get_line_yrange(get_buffer()->get_insert()->get_iter(), top, height);
    return {adjustment ? adjustment->get_value() : 0, adjustment ? adjustment->get_upper() : 0, top,
            height};
}

bool DocumentView::linesLaidOutDownToCaret() {
    const Gdk::Rectangle shown = shownBufferRect();
    const Gtk::TextIter insert = get_buffer()->get_insert()->get_iter();
    Gtk::TextIter line;
    int unused = 0;
    get_line_at_y(line, shown.get_y(), unused);
    const int from = line.get_line();
    const int to = insert.get_line();
    // A laid-out line is at least a pixel high: more lines than the shown part has pixels are
    // not all laid out (and are not walked).
    if (to - from > std::max(0, shown.get_height())) {
        return false;
    }
    for (int i = std::max(0, from); i <= to; ++i) {
        const Gtk::TextIter start = get_buffer()->get_iter_at_line(i);
        int top = 0;
        int height = 0;
        get_line_yrange(start, top, height);
        // A held segment (invisible text) has no height once laid out either.
        if (height <= 0 && !invisibleAt(start)) {
            return false;
        }
    }
    return true;
}

bool DocumentView::caretPastAllocation(const LayoutRect& caret) const {
    return caret.y + caret.height > get_allocated_height();
}

bool DocumentView::revealCaretNow(const std::optional<LayoutRect>& caret) {
    const auto outer = outerScroller();
    if (!outer.adjustment) {
        // Scrolling itself: GTK brings the caret in once its line is laid out; the frames go on
        // until it shows (a note an undo swapped in loads over its first frames). A line GTK has
        // not laid out yet has no height, and the lines above it may not either: its place on
        // screen says nothing then.
        const Gtk::TextIter insert = get_buffer()->get_insert()->get_iter();
        int lineTop = 0;
        int lineHeight = 0;
        get_line_yrange(insert, lineTop, lineHeight);
        const auto adjustment = get_vadjustment();
        if (lineHeight <= 0 || !adjustment || adjustment->get_page_size() <= 0) {
            scroll_to(get_buffer()->get_insert());
            return false;
        }
        // GTK's own scroll (after a key, an arrow) stops with the caret line flush on the edge:
        // the reveal keeps the margin below it, as in an outer scroller. The adjustment counts
        // from above the text's top margin.
        Gdk::Rectangle at;
        get_iter_location(insert, at);
        const double top = at.get_y() + get_top_margin();
        if (const auto value =
                scrollValueRevealing(adjustment->get_value(), adjustment->get_page_size(),
                                     adjustment->get_upper(), top, top + at.get_height())) {
            adjustment->set_value(*value);
            return false;
        }
        return true;
    }
    int x = 0;
    int top = 0;
    // A view just rebuilt knows where its lines go before its size has grown to hold them: a
    // caret below its allocation is not reachable yet, however the scroller's range says it shows.
    if (!caret || get_allocated_height() <= 1 || caretPastAllocation(*caret) ||
        !translate_coordinates(*outer.content, static_cast<int>(caret->x),
                               static_cast<int>(caret->y), x, top)) {
        return false;  // not laid out yet
    }
    const auto& adjustment = outer.adjustment;
    if (const auto value =
            scrollValueRevealing(adjustment->get_value(), adjustment->get_page_size(),
                                 adjustment->get_upper(), top, top + caret->height)) {
        adjustment->set_value(*value);
        return false;
    }
    return true;
}

bool DocumentView::moveCaretByPages(int count, bool extendSelection) {
    const auto outer = outerScroller();
    const auto caret = caretRect();
    if (!outer.adjustment || !caret || count == 0) {
        return false;  // GtkTextView's own paging
    }
    const auto& adjustment = outer.adjustment;
    const double page = adjustment->get_page_size();
    // The caret keeps its place on screen: it moves as far as the page does.
    int bx = 0;
    int by = 0;
    window_to_buffer_coords(Gtk::TEXT_WINDOW_WIDGET, static_cast<int>(caret->x),
                            static_cast<int>(caret->y + caret->height / 2 + page * count), bx, by);
    auto buffer = get_buffer();
    Gtk::TextIter target;
    Gdk::Rectangle last;
    get_iter_location(buffer->end(), last);
    if (by < 0) {
        target = buffer->begin();
    } else if (by > last.get_y() + last.get_height()) {
        target = buffer->end();
    } else {
        int trailing = 0;
        get_iter_at_position(target, trailing, bx, by);
    }
    if (extendSelection) {
        buffer->move_mark(buffer->get_insert(), target);
    } else {
        buffer->place_cursor(target);
    }
    adjustment->set_value(
        scrollValueAfterPages(adjustment->get_value(), page, adjustment->get_upper(), count));
    revealCaret();
    return true;
}

void DocumentView::followCaretMoves() {
    GtkTextView* text = gobj();
    // Page Up and Page Down move the outer scroller a page and the caret with it.
    g_signal_connect(text, "move-cursor",
                     G_CALLBACK(+[](GtkTextView* v, GtkMovementStep step, gint count,
                                    gboolean extend, gpointer self) {
                         if (step == GTK_MOVEMENT_PAGES &&
                             static_cast<DocumentView*>(self)->moveCaretByPages(count, extend)) {
                             g_signal_stop_emission_by_name(v, "move-cursor");
                         }
                     }),
                     this);
    // A step over the break between two display segments of one paragraph moves nowhere in the
    // document, and a word move stops at it: the caret goes on, so the keys move as in one line.
    g_signal_connect(text, "move-cursor",
                     G_CALLBACK(+[](GtkTextView*, GtkMovementStep, gint, gboolean, gpointer self) {
                         auto* view = static_cast<DocumentView*>(self);
                         view->caretBeforeMove_ = view->binding_->positionAt(
                             view->get_buffer()->get_insert()->get_iter());
                     }),
                     this);
    // Every other caret key (arrows, Home, End, Ctrl+End) brings the caret into view after it.
    g_signal_connect_after(
        text, "move-cursor",
        G_CALLBACK(
            +[](GtkTextView* v, GtkMovementStep step, gint count, gboolean extend, gpointer self) {
                auto* view = static_cast<DocumentView*>(self);
                const auto before = std::exchange(view->caretBeforeMove_, std::nullopt);
                if (view->stepsOverSegmentJoin(step, count, before)) {
                    g_signal_handlers_block_matched(v, G_SIGNAL_MATCH_DATA, 0, 0, nullptr, nullptr,
                                                    self);
                    for (int guard = 0;
                         guard < 4096 && view->stepsOverSegmentJoin(step, count, before); ++guard) {
                        g_signal_emit_by_name(v, "move-cursor", step, count > 0 ? 1 : -1, extend);
                    }
                    g_signal_handlers_unblock_matched(v, G_SIGNAL_MATCH_DATA, 0, 0, nullptr,
                                                      nullptr, self);
                }
                if (step != GTK_MOVEMENT_PAGES) {
                    view->revealCaret();
                }
            }),
        this);
}

bool DocumentView::stepsOverSegmentJoin(GtkMovementStep step, int count,
                                        const std::optional<DocumentPosition>& before) const {
    const auto insert = const_cast<DocumentView*>(this)->get_buffer()->get_insert()->get_iter();
    const int line = insert.get_line();
    // At the end of a segment with more of its paragraph after it, or at the start of a later one.
    const bool atEnd = insert.ends_line() && binding_->continuesBlock(line + 1);
    const bool atStart = insert.starts_line() && binding_->continuesBlock(line);
    switch (step) {
        case GTK_MOVEMENT_VISUAL_POSITIONS:
        case GTK_MOVEMENT_LOGICAL_POSITIONS:
            return (atEnd || atStart) && before && binding_->positionAt(insert) == before;
        case GTK_MOVEMENT_WORDS:
            return count > 0 ? atEnd : atStart;
        default:
            return false;
    }
}

}  // namespace kestrova::thought_editor::view
