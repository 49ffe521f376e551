// The page's scrolling: the offset reported while the user scrolls and restored on open, the
// search jump's spotlighted block brought into view, and the caret brought back into view after
// an undo and a find step (with the find bar's marks).
#include <glibmm/main.h>

#include <algorithm>
#include <cmath>

#include "features/thought_editor/view/ui/thought_editor_page.h"

namespace kestrova::thought_editor::view {

void ThoughtEditorPage::spotlightBlock(std::size_t index) {
    if (!state_ || !view_ || index >= state_->editor().document().size()) {
        return;
    }
    const std::string id = state_->editor().document().at(index)->id;
    view_->setSpotlight(id);
    // The jump wins over the remembered scroll offset of the note.
    if (restoreTick_ != 0) {
        remove_tick_callback(restoreTick_);
        restoreTick_ = 0;
    }
    restorePoll_.disconnect();
    restoring_.reset();
    if (spotlightTick_ != 0) {
        remove_tick_callback(spotlightTick_);
    }
    // The block's place is known once its line is laid out, and a long note grows over its first
    // frames: each frame puts the block a fifth of the page from the top until it stays there.
    spotlightTick_ = add_tick_callback([this, id, frames = 0,
                                        settled = 0](const Glib::RefPtr<Gdk::FrameClock>&) mutable {
        const bool loading = view_ && (view_->binding().loading() || view_->binding().revealing());
        const auto rect = view_ ? view_->blockRectOf(id) : std::nullopt;
        int x = 0;
        int y = 0;
        if (rect && rect->height > 0 &&
            view_->translate_coordinates(scroller_, 0, static_cast<int>(rect->y), x, y)) {
            auto adjustment = scroller_.get_vadjustment();
            const double reachable =
                std::max(0.0, adjustment->get_upper() - adjustment->get_page_size());
            const double target = std::clamp(
                adjustment->get_value() + y - adjustment->get_page_size() * 0.2, 0.0, reachable);
            if (std::abs(target - adjustment->get_value()) < 1) {
                ++settled;
            } else {
                settled = 0;
                adjustment->set_value(target);
            }
        }
        if (!view_ || (settled >= 2 && !loading) || ++frames >= kSpotlightFrames) {
            spotlightTick_ = 0;
            return false;
        }
        return true;
    });
}

// GtkAdjustment clamps a value it is given, but not the steps of a scroll it animates (the text
// view's own scrolling to the caret animates): when the text turns out shorter while one runs, as
// it does when an undo swaps in a short note laid out over its first frames, the steps go on past
// the new end. The text then stayed scrolled up with nothing left to scroll, out of the wheel's
// and the scroll bar's reach.
bool ThoughtEditorPage::keepScrollInRange() {
    auto adjustment = scroller_.get_vadjustment();
    const double last =
        std::max(adjustment->get_lower(), adjustment->get_upper() - adjustment->get_page_size());
    if (adjustment->get_value() <= last + 0.5) {
        return false;
    }
    adjustment->set_value(last);
    return true;
}

void ThoughtEditorPage::onScrolled() {
    if (keepScrollInRange()) {
        return;  // the offset brought back reports itself
    }
    state_->scrollPositionChanged(scroller_.get_vadjustment()->get_value(), 0);
    crumbBox_.set_opacity(breadcrumbOpacity(scroller_.get_vadjustment()->get_value()));
    rememberPlaceSoon();
}

void ThoughtEditorPage::rememberPlaceSoon() {
    scrollRest_.disconnect();
    if (!*alive_) {
        return;  // the scroller's last moves as the page is taken down: the state goes with it
    }
    scrollRest_ = Glib::signal_timeout().connect(
        [this] {
            state_->scrollCameToRest();
            return false;
        },
        kScrollRestMs);
}

void ThoughtEditorPage::restoreScroll() {
    restoredNote_ = state_->activeThoughtId();
    const auto offset = state_->scrollOffsetToRestore();
    const auto place = state_->scrollPlaceToRestore();
    if (!place && (!offset || *offset <= 0)) {
        return;
    }
    if (restoreTick_ != 0) {
        remove_tick_callback(restoreTick_);
        restoreTick_ = 0;
    }
    restorePoll_.disconnect();
    restoring_.reset();
    restoreFrames_ = 0;
    if (place) {
        restorePlace(*place);
        return;
    }
    // An offset alone (kept by an earlier version): the layout grows over the first frames, and
    // a long note's lines go in over many more: wait until the offset is reachable, then go there
    // (or as far as the note reaches once the frames after its load are used up). A scroll of
    // the user's during the load ends the wait. GTK goes on laying out the lines after the load,
    // over more frames on a busy machine: the frames count while the page holds its height
    // (counted from the load's end, the restore stopped halfway down a page still growing).
    restoreTick_ = add_tick_callback(
        [this, target = *offset, untouched = scroller_.get_vadjustment()->get_value(),
         lastUpper = -1.0, framesAfterLoad = 0](const Glib::RefPtr<Gdk::FrameClock>&) mutable {
            auto adjustment = scroller_.get_vadjustment();
            const bool loading =
                view_ && (view_->binding().loading() || view_->binding().revealing());
            if (loading && adjustment->get_value() != untouched) {
                restoreTick_ = 0;
                return false;
            }
            const double upper = adjustment->get_upper();
            if (upper != lastUpper) {
                lastUpper = upper;
                restoreFrames_ = 0;
            }
            const double reachable = upper - adjustment->get_page_size();
            const bool givenUp = !loading && (++restoreFrames_ >= kScrollRestoreFrames ||
                                              ++framesAfterLoad >= kScrollRestoreMaxFrames);
            if (reachable >= target || givenUp) {
                adjustment->set_value(std::min(target, std::max(reachable, 0.0)));
                restoreTick_ = 0;
                return false;
            }
            return true;
        });
}

namespace {

// A text place of the document as the binding shows it, clamped into the document (it may have
// changed since the place was taken); none while the block is not in the buffer yet.
std::optional<Gtk::TextIter> shownIterAt(const DocumentView& view, const Document& document,
                                         const TextPlace& place) {
    if (document.empty()) {
        return std::nullopt;
    }
    const std::size_t index = std::min(place.block, document.size() - 1);
    const BlockPtr& block = document.at(index);
    const auto& binding = view.binding();
    if (binding.pendingHolds(block->id)) {
        return std::nullopt;
    }
    const std::size_t length = block->isTextBlock() ? block->text.length() : 0;
    return binding.iterAt({block->id, std::min(place.offset, length)}, index);
}

std::optional<TextPlace> textPlaceOf(const Document& document, const DocumentPosition& position) {
    const auto index = document.indexOf(position.nodeId);
    return index ? std::optional<TextPlace>(TextPlace{*index, position.offset}) : std::nullopt;
}

}  // namespace

void ThoughtEditorPage::restorePlace(const ScrollPlace& place) {
    restoring_ = place;
    // GtkTextView knows the height of a line only once it has laid it out, which it does a few
    // screens a turn after the text went in: until then the lines above a place deep in a long
    // note count as nothing, a pixel offset there is out of reach, and a view sent among them
    // shows other lines and lays out every one of them in its frame. The place is kept as text
    // and gone to once the text has its heights (the layout stopped growing): the view then
    // goes to its line, and the part of it that lay above the top goes up again. The caret goes
    // back with it; a scroll of the user's or a caret placed meanwhile ends the restore.
    restoreInterrupted_ = false;
    struct Progress {
        DocumentView* seen = nullptr;
        std::optional<DocumentSelection> selection;
        double upper = -1;
        int still = 0;  // polls in a row the layout kept its height
        bool aligned = false;
        int settled = 0;
        int polls = 0;
    };
    restorePoll_.disconnect();
    restorePoll_ = Glib::signal_timeout().connect(
        [this, place, p = Progress{}]() mutable {
            auto finish = [this] {
                restoring_.reset();
                return false;
            };
            if (++p.polls > 2 * kRestoreMaxPolls) {
                return finish();
            }
            if (!view_) {
                return true;  // the view is made once the note's row is in
            }
            if (view_.get() != p.seen) {
                p = Progress{view_.get(), view_->editor().selection(), -1, 0, false, 0, p.polls};
            }
            if (restoreInterrupted_ || view_->editor().selection() != p.selection) {
                return finish();
            }
            auto adjustment = scroller_.get_vadjustment();
            const Document& document = view_->editor().document();
            const auto top = shownIterAt(*view_, document, place.top);
            const auto caret = place.caret ? shownIterAt(*view_, document, *place.caret)
                                           : std::optional<Gtk::TextIter>();
            const bool loading = view_->binding().loading() || view_->binding().revealing();
            const double upper = adjustment->get_upper();
            p.still = upper == p.upper ? p.still + 1 : 0;
            p.upper = upper;
            // A layout that grows for longer than the wait (a huge note on a slow machine) gets
            // the place all the same, as near as its heights allow.
            const bool laidOut = p.still >= kRestoreStillPolls || p.polls > kRestoreMaxPolls;
            if (!top || (place.caret && !caret) || loading || !view_->get_realized() ||
                adjustment->get_page_size() <= 0 || !laidOut) {
                return true;
            }
            if (!p.aligned) {
                p.aligned = true;
                if (caret) {
                    auto request = std::make_shared<ChangeSelectionRequest>();
                    const std::size_t index = std::min(place.caret->block, document.size() - 1);
                    const BlockPtr& block = document.at(index);
                    request->selection = DocumentSelection::collapsed(
                        {block->id, std::min(place.caret->offset,
                                             block->isTextBlock() ? block->text.length() : 0)});
                    view_->submit({request});
                    p.selection = view_->editor().selection();
                }
                auto buffer = view_->get_buffer();
                auto mark = buffer->get_mark("kv-restore-top");
                if (!mark) {
                    mark = buffer->create_mark("kv-restore-top", *top, true);
                } else {
                    buffer->move_mark(mark, *top);
                }
                view_->scroll_to(mark, 0, 0.0, 0.0);
                return true;
            }
            Gtk::TextIter lineStart = *top;
            if (!view_->starts_display_line(lineStart)) {
                view_->backward_display_line_start(lineStart);
            }
            Gdk::Rectangle at;
            view_->get_iter_location(lineStart, at);
            Gdk::Rectangle shown;
            view_->get_visible_rect(shown);
            const double reachable =
                std::max(0.0, adjustment->get_upper() - adjustment->get_page_size());
            const double target =
                std::clamp(adjustment->get_value() + (at.get_y() + place.below - shown.get_y()),
                           0.0, reachable);
            if (std::abs(target - adjustment->get_value()) < 1) {
                ++p.settled;
            } else {
                p.settled = 0;
                adjustment->set_value(target);
            }
            return p.settled < 2 ? true : finish();
        },
        kRestorePollMs, Glib::PRIORITY_LOW);
}

ScrollPlaceReading ThoughtEditorPage::shownPlace() const {
    if (restoredNote_ != state_->activeThoughtId()) {
        return {false, std::nullopt};  // what shows is not yet the note's place
    }
    if (restoring_) {
        return {true, restoring_};  // not there yet: the note is still where it was left
    }
    if (!view_ || !view_->get_realized()) {
        return {};
    }
    auto* view = view_.get();
    const Document& document = view->editor().document();
    Gdk::Rectangle shown;
    view->get_visible_rect(shown);
    Gtk::TextIter top;
    view->get_iter_at_location(top, shown.get_x(), shown.get_y());
    if (!view->starts_display_line(top)) {
        view->backward_display_line_start(top);
    }
    const auto position = view->binding().positionAt(top);
    const auto topPlace = position ? textPlaceOf(document, *position) : std::nullopt;
    if (!topPlace) {
        return {};
    }
    Gdk::Rectangle at;
    view->get_iter_location(top, at);
    ScrollPlace place{*topPlace, static_cast<double>(std::max(0, shown.get_y() - at.get_y())),
                      std::nullopt};
    if (const auto& selection = view->editor().selection()) {
        place.caret = textPlaceOf(document, selection->extent);
    } else if (const auto stored = state_->scrollPlaceToRestore()) {
        place.caret = stored->caret;  // the editor let go of its caret (another has the keys)
    }
    return {true, place};
}

void ThoughtEditorPage::stepHistory(bool redo) {
    // A step taken in a table cell keeps the keys in that cell: the step replaces the document,
    // and the table's editing with it, which left the caret at the note's end.
    auto cell = view_ ? view_->editedTableCell() : std::nullopt;
    auto run = [](Task<void> step, std::shared_ptr<bool> alive, ThoughtEditorPage* page,
                  std::optional<DocumentView::EditedTableCell> cell) -> Task<void> {
        co_await std::move(step);
        if (!*alive || !page->view_) {
            co_return;
        }
        if (cell && page->view_->resumeTableCell(*cell)) {
            co_return;
        }
        // The caret goes back where the change was, which may be off screen.
        page->view_->revealCaret();
    };
    spawn(run(redo ? state_->performRedo() : state_->performUndo(), alive_, this, std::move(cell)),
          "editor undo");
}

void ThoughtEditorPage::onFindChanged(const std::optional<DocumentSelection>& made) {
    if (made) {
        findSelection_ = made;
    }
    if (!view_) {
        return;
    }
    view_->setFindMarks(findBar_->matchSelections(), findBar_->currentMatch());
    if (made) {
        view_->revealCaret();
    }
    if (selectionToolbar_ && (made || !findBar_->isOpen())) {
        selectionToolbar_->hide();
    }
}

}  // namespace kestrova::thought_editor::view
