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
    scrollRest_.disconnect();
    scrollRest_ = Glib::signal_timeout().connect(
        [this] {
            state_->scrollCameToRest();
            return false;
        },
        kScrollRestMs);
}

void ThoughtEditorPage::restoreScroll() {
    const auto offset = state_->scrollOffsetToRestore();
    if (!offset || *offset <= 0) {
        return;
    }
    if (restoreTick_ != 0) {
        remove_tick_callback(restoreTick_);
    }
    restoreFrames_ = 0;
    // The layout grows over the first frames, and a long note's lines go in over many more:
    // wait until the offset is reachable, then go there (or as far as the note reaches once the
    // frames after its load are used up). A scroll of the user's during the load ends the wait.
    restoreTick_ = add_tick_callback([this, target = *offset,
                                      untouched = scroller_.get_vadjustment()->get_value()](
                                         const Glib::RefPtr<Gdk::FrameClock>&) {
        auto adjustment = scroller_.get_vadjustment();
        const bool loading = view_ && (view_->binding().loading() || view_->binding().revealing());
        if (loading && adjustment->get_value() != untouched) {
            restoreTick_ = 0;
            return false;
        }
        const double reachable = adjustment->get_upper() - adjustment->get_page_size();
        if (reachable >= target || (!loading && ++restoreFrames_ >= kScrollRestoreFrames)) {
            adjustment->set_value(std::min(target, std::max(reachable, 0.0)));
            restoreTick_ = 0;
            return false;
        }
        return true;
    });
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
