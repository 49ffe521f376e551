/*
 * Lets the user pick up a block or the selected text with a long press and drop it elsewhere in
 * the document. A press records a candidate and arms a timer; when the timer fires, start builds
 * the preview and the slots, and each move works out a drop target and its line. A release submits
 * the edit, while a key press, another button or a foreign content change abandons it. A block
 * drag uses slots_, source_ and dropIndex_, a text drag uses draggedSelection_ and dropPosition_,
 * and every ending goes through clear, except destruction.
 */
#include "features/thought_editor/view/ui/block_drag_controller.h"

#include <gdk/gdkkeysyms.h>

#include <algorithm>

#include "document/note_edit_commands.h"

namespace kestrova::thought_editor::view {
namespace {

// Document order: first by block index, then by offset within the same block. A position whose
// block is gone compares as not before, in both directions, so callers that need real order look
// up the indexes themselves.
bool before(const Document& document, const DocumentPosition& a, const DocumentPosition& b) {
    const auto ia = document.indexOf(a.nodeId);
    const auto ib = document.indexOf(b.nodeId);
    if (!ia || !ib) {
        return false;
    }
    return *ia < *ib || (*ia == *ib && a.offset < b.offset);
}

// Inside the selection, edges included.
bool inside(const Document& document, const DocumentSelection& selection,
            const DocumentPosition& at) {
    auto start = selection.base;
    auto end = selection.extent;
    if (before(document, end, start)) {
        std::swap(start, end);
    }
    return !before(document, at, start) && !before(document, end, at);
}

// The selected text of every block of the range, one line each.
std::string selectionPreview(const Document& document, DocumentSelection selection) {
    // A selection made backwards has its extent first; the parameter is a copy, so swapping here
    // leaves the editor's selection alone.
    if (before(document, selection.extent, selection.base)) {
        std::swap(selection.base, selection.extent);
    }
    const auto first = document.indexOf(selection.base.nodeId);
    const auto last = document.indexOf(selection.extent.nodeId);
    std::string out;
    if (!first || !last) {
        return out;
    }
    for (std::size_t i = *first; i <= *last; ++i) {
        const Block& block = *document.at(i);
        // Only the end blocks are cut. With base at offset 3 of block 1 and extent at offset 2 of
        // block 3, the preview takes block 1 from 3 on, all of block 2, and the first two units of
        // block 3.
        const std::size_t from = i == *first ? selection.base.offset : 0;
        const std::size_t to = i == *last ? selection.extent.offset : block.text.length();
        if (i != *first) {
            out += "\n";
        }
        out += block.text
                   .slice(std::min(from, block.text.length()),
                          std::min(std::max(from, to), block.text.length()))
                   .toUtf8();
    }
    return out;
}

bool deletableText(const Block& block) {
    return block.isTextBlock() && block.isDeletable();
}

}  // namespace

// The fallback text is for blocks that end up with nothing to show; an empty task still has its
// box and a space, so it keeps those.
std::string blockDragPreview(const Block& block) {
    std::string text = block.text.toUtf8();
    if (block.kind == BlockKind::Task) {
        text = std::string(block.completed ? "\u2611" : "\u2610") + " " + text;
    }
    return text.empty() ? "Empty paragraph" : text;
}

BlockDragController::BlockDragController(DocumentView& view, Gtk::ScrolledWindow* scroller)
    : view_(view), scroller_(scroller) {
    view_.add_events(Gdk::BUTTON_PRESS_MASK | Gdk::BUTTON_RELEASE_MASK | Gdk::POINTER_MOTION_MASK);
    // Before the text view's own handlers: while something is dragged it gets no pointer events.
    connections_.push_back(view_.signal_button_press_event().connect(
        [this](GdkEventButton* e) { return onButtonPress(e); }, false));
    connections_.push_back(view_.signal_motion_notify_event().connect(
        [this](GdkEventMotion* e) { return onMotion(e); }, false));
    connections_.push_back(view_.signal_button_release_event().connect(
        [this](GdkEventButton* e) { return onButtonRelease(e); }, false));
    connections_.push_back(
        view_.signal_key_press_event().connect([this](GdkEventKey* e) { return onKey(e); }, false));
    // An edit from elsewhere while something is picked up ends the drag.
    editorListener_ = view_.editor().addListener([this](const std::vector<ChangeEvent>& events) {
        // Selection changes are let through because the press that arms a drag also places the
        // caret. Content changes count, since slots and offsets measured before them may no longer
        // fit; applying_ excludes the controller's own drop.
        const bool content = std::any_of(events.begin(), events.end(), [](const ChangeEvent& e) {
            return e.type != ChangeType::SelectionChanged;
        });
        if (content && !applying_ && (pressedNode_ || dragging_)) {
            cancel();
        }
    });
}

BlockDragController::~BlockDragController() {
    // A card picked up by this drag shows as itself again.
    if (dragging_ && !draggedSelection_ && draggedBlock_) {
        draggedBlock_(nullptr);
    }
    longPress_.disconnect();
    edgeTimer_.disconnect();
    for (auto& c : connections_) {
        c.disconnect();
    }
    view_.editor().removeListener(editorListener_);
    view_.setDropLine(std::nullopt);
}

std::pair<double, double> BlockDragController::eventPoint(GdkWindow* window, double x, double y,
                                                          double xRoot, double yRoot) const {
    return const_cast<DocumentView&>(view_).widgetPointOf(window, x, y, xRoot, yRoot);
}

bool BlockDragController::onButtonPress(GdkEventButton* event) {
    // Double and triple clicks arrive as extra events of other types and are left to the text
    // view.
    if (event->type != GDK_BUTTON_PRESS) {
        return false;
    }
    if (event->button != 1 || dragging_) {
        cancel();
        return false;
    }
    const auto [x, y] = eventPoint(event->window, event->x, event->y, event->x_root, event->y_root);
    if (press(x, y)) {
        longPress_ = Glib::signal_timeout().connect(
            [this] {
                start();
                return false;
            },
            kLongPressMs);
    }
    return false;  // the text view still places the caret
}

// Starts a block drag at once, without the long press or the checks in press, so a block that
// refuses deletion can be carried too; drop deals with its guard. The pointer comes in screen
// coordinates and is turned into the view's by subtracting the window origin. False means nothing
// was picked up.
bool BlockDragController::startBlockAt(const std::string& nodeId, double xRoot, double yRoot) {
    if (dragging_ || !view_.editor().document().byId(nodeId)) {
        return false;
    }
    clear();
    int ox = 0;
    int oy = 0;
    gdk_window_get_origin(gtk_widget_get_window(GTK_WIDGET(view_.gobj())), &ox, &oy);
    pressedNode_ = nodeId;
    pointerX_ = xRoot - ox;
    pointerY_ = yRoot - oy;
    start();
    return dragging_;
}

bool BlockDragController::onMotion(GdkEventMotion* event) {
    const auto [x, y] = eventPoint(event->window, event->x, event->y, event->x_root, event->y_root);
    if (dragging_) {
        move(x, y);
        return true;
    }
    // Moving before the long press ends is a selection, not a drag.
    if (pressedNode_ && (std::abs(x - pointerX_) > 8 || std::abs(y - pointerY_) > 8)) {
        // Until the drag starts, pointerX_ and pointerY_ keep the press point, so the 8 pixels are
        // measured from there on each axis and slow movement adds up.
        longPress_.disconnect();
        pressedNode_.reset();
        draggedSelection_.reset();
    }
    return false;
}

bool BlockDragController::onButtonRelease(GdkEventButton* event) {
    // A release before the timer fires is a plain click: the candidate is forgotten and the event
    // goes on to the text view.
    longPress_.disconnect();
    if (!dragging_) {
        pressedNode_.reset();
        draggedSelection_.reset();
        return false;
    }
    const auto [x, y] = eventPoint(event->window, event->x, event->y, event->x_root, event->y_root);
    drop(x, y);
    return true;
}

bool BlockDragController::onKey(GdkEventKey* event) {
    if (!dragging_) {
        return false;
    }
    cancel();
    return event->keyval == GDK_KEY_Escape;  // Escape does nothing else; other keys go on
}

// Decides whether a press may become a drag and records what would be carried, without starting
// it. True tells the caller to arm the long press.
bool BlockDragController::press(double x, double y) {
    if (dragging_) {
        return false;
    }
    const Document& document = view_.editor().document();
    const auto position = view_.positionAt(x, y);
    const auto block = position ? document.byId(position->nodeId) : nullptr;
    if (!block || !deletableText(*block)) {
        return false;
    }
    // A press on the task's check box or beside the text never picks the block up.
    for (const auto& rect : view_.blockRects()) {
        // The text position found can belong to a block the pointer is not on, so the height is
        // checked with 4 pixels of slack: a block from 100 to 120 accepts 96 to 124.
        if (rect.nodeId == block->id &&
            (y < rect.rect.y - 4 || y > rect.rect.y + rect.rect.height + 4)) {
            return false;
        }
    }
    if (block->kind == BlockKind::Task && position->offset == 0 && x < 40) {
        return false;
    }
    draggedSelection_.reset();
    const auto& selection = view_.editor().selection();
    // A press inside a non-empty selection carries that text; anywhere else it carries the pressed
    // block alone.
    if (selection && !selection->isCollapsed() && inside(document, *selection, *position)) {
        // Every block the selection touches must be deletable text.
        auto a = document.indexOf(selection->base.nodeId);
        auto b = document.indexOf(selection->extent.nodeId);
        if (!a || !b) {
            return false;
        }
        for (std::size_t i = std::min(*a, *b); i <= std::max(*a, *b); ++i) {
            if (!deletableText(*document.at(i))) {
                return false;
            }
        }
        draggedSelection_ = selection;
    }
    // Set for a text drag too, because start and the motion handler use it to tell that a press is
    // pending.
    pressedNode_ = block->id;
    pointerX_ = x;
    pointerY_ = y;
    return true;
}

// Measures the vertical slots a block can be dropped into. slots_ and slotIds_ are filled in step,
// so an index into one is valid for the other, and source_ is the carried block's place in both.
void BlockDragController::collectSlots() {
    slots_.clear();
    slotIds_.clear();
    const Document& document = view_.editor().document();
    auto rects = view_.blockRects();
    // The picked-up block keeps its slot when the drag scrolled it out of sight.
    if (pressedNode_ && !draggedSelection_ &&
        std::none_of(rects.begin(), rects.end(),
                     [&](const BlockRect& r) { return r.nodeId == *pressedNode_; })) {
        if (const auto own = view_.blockRectOf(*pressedNode_)) {
            const bool above = rects.empty() || own->y < rects.front().rect.y;
            rects.insert(above ? rects.begin() : rects.end(), BlockRect{*pressedNode_, *own});
        }
    }
    for (const auto& rect : rects) {
        const auto index = document.indexOf(rect.nodeId);
        if (!index) {
            continue;
        }
        // A block's slot reaches down to the next one's top (the gap between them is its own),
        // not across the blocks out of sight between the carried block and those shown.
        if (!slots_.empty() && slots_.back().documentIndex + 1 == *index) {
            // For example, a block from 100 to 120 followed by one starting at 130 gets the slot
            // 100 to 130, so no pointer height between them falls into a hole.
            slots_.back().bottom = rect.rect.y;
        }
        slots_.push_back({rect.rect.y, rect.rect.y + rect.rect.height, *index});
        slotIds_.push_back(rect.nodeId);
    }
    const auto found =
        pressedNode_ ? std::find(slotIds_.begin(), slotIds_.end(), *pressedNode_) : slotIds_.end();
    source_ = found != slotIds_.end()
                  ? std::optional<std::size_t>(static_cast<std::size_t>(found - slotIds_.begin()))
                  : std::nullopt;
}

void BlockDragController::start() {
    longPress_.disconnect();
    if (!pressedNode_) {
        return;
    }
    const Document& document = view_.editor().document();
    const auto block = document.byId(*pressedNode_);
    if (!block) {
        clear();
        return;
    }
    // Set before the hooks below run and before updateTarget, which does nothing unless a drag is
    // on.
    dragging_ = true;
    if (draggedSelection_) {
        preview_ = selectionPreview(document, *draggedSelection_);
    } else {
        preview_ = blockDragPreview(*block);
        // The block's own view follows first (a card without its delete button), then draws
        // what the pointer carries.
        if (draggedBlock_) {
            draggedBlock_(&block->id);
        }
        if (previewImageFor_) {
            previewImage_ = previewImageFor_(block->id);
        }
        collectSlots();
        if (source_) {
            target_ = *source_;
            // Remembers how far from the block's centre it was grabbed. Grabbed at 150 with the
            // centre at 130, the offset is 20, and later pointer heights are reduced by 20 so that
            // the block's centre is compared with the slots.
            grabOffset_ = pointerY_ - slots_[*source_].centre();
        }
    }
    view_.get_style_context()->add_class("kv-dragging");
    updateTarget();
    edgeTimer_ = Glib::signal_timeout().connect([this] { return edgeScroll(); }, kEdgeScrollMs);
}

void BlockDragController::move(double x, double y) {
    pointerX_ = x;
    pointerY_ = y;
    updateTarget();
}

// Recomputes the drop target from the stored pointer. Both targets are cleared first, so when
// neither branch finds one, the line disappears and a release there cancels.
void BlockDragController::updateTarget() {
    if (!dragging_) {
        return;
    }
    const bool outside = pointerX_ < 0 || pointerX_ > view_.get_allocated_width() ||
                         pointerY_ < 0 || pointerY_ > view_.get_allocated_height();
    dropIndex_.reset();
    dropPosition_.reset();
    std::optional<double> line;
    if (!draggedSelection_ && source_) {
        // Outside the view the block falls back to its own slot, which keeps a stray pointer from
        // choosing a distant target.
        target_ =
            outside ? *source_ : blockDragTargetSlot(slots_, *source_, pointerY_ - grabOffset_);
        dropIndex_ = blockDragDropIndex(slots_, *source_, target_);
        if (dropIndex_) {
            // Moving up, the block lands before the target, so the line is at its top; moving down
            // it lands after, so the line is at its bottom.
            line = target_ < *source_ ? slots_[target_].top : slots_[target_].bottom;
        }
    } else if (draggedSelection_ && !outside) {
        const auto at = view_.positionAt(pointerX_, pointerY_);
        const Document& document = view_.editor().document();
        const auto block = at ? document.byId(at->nodeId) : nullptr;
        // Text can go only into a text block and not into the selection being carried, edges
        // included.
        if (block && block->isTextBlock() && !inside(document, *draggedSelection_, *at)) {
            dropPosition_ = at;
            for (const auto& rect : view_.blockRects()) {
                if (rect.nodeId == at->nodeId) {
                    line = rect.rect.y + rect.rect.height;
                }
            }
        }
    }
    view_.setDropLine(line);
    if (showPreview_) {
        showPreview_(&preview_, pointerX_, pointerY_);
    }
}

// Runs on a timer during a drag, because a pointer resting near the edge sends no motion events.
// Returning true keeps the timer, even when nothing could be scrolled this time.
bool BlockDragController::edgeScroll() {
    if (!dragging_) {
        return false;
    }
    if (scroller_ == nullptr) {
        return true;
    }
    int sx = 0;
    int sy = 0;
    if (!view_.translate_coordinates(*scroller_, static_cast<int>(pointerX_),
                                     static_cast<int>(pointerY_), sx, sy)) {
        return true;
    }
    const double step = dragEdgeScrollStep(sy, scroller_->get_allocated_height());
    if (step != 0) {
        auto adjustment = scroller_->get_vadjustment();
        const double before = adjustment->get_value();
        // The inner max covers content shorter than the page: with lower 0, upper 300 and page
        // size 500 the limit would be -200, below the lower bound, which std::clamp does not
        // allow.
        const double after =
            std::clamp(before + step, adjustment->get_lower(),
                       std::max(adjustment->get_lower(),
                                adjustment->get_upper() - adjustment->get_page_size()));
        if (after != before) {
            adjustment->set_value(after);
            // The pointer stays put on screen, so it now stands over other content: the view
            // moved under it (or, scrolling itself, its text did). The blocks that came into
            // sight get their slots, measured where they show now.
            const auto own = view_.get_vadjustment();
            if (!own || own->gobj() != adjustment->gobj()) {
                // Pointer coordinates are relative to the view. If an outer scroller moves it up
                // by 12, the same screen point is 12 further down in the view; a view that scrolls
                // its own text stays where it is, so nothing is added.
                pointerY_ += after - before;
            }
            if (!draggedSelection_ && source_) {
                collectSlots();
            }
            updateTarget();
        }
    }
    return true;
}

// Ends the drag at the release point. The timer stops first so no scroll can shift the target,
// then move brings the target up to date, as the last motion event may be older than the release.
void BlockDragController::drop(double x, double y) {
    edgeTimer_.disconnect();
    if (dragging_) {
        move(x, y);
    }
    if (!dragging_ || (!dropIndex_ && !dropPosition_)) {
        cancel();
        return;
    }
    std::vector<RequestPtr> requests;
    if (draggedSelection_ && dropPosition_) {
        auto moveText = std::make_shared<MoveEditorTextRequest>();
        moveText->source = *draggedSelection_;
        moveText->drop = *dropPosition_;
        requests.push_back(moveText);
    } else if (const auto block = view_.editor().document().byId(*pressedNode_)) {
        if (!block->isDeletable()) {
            // A guarded block (a media card) refuses deletion: lift the guard in the same edit,
            // else the move would leave a copy behind. The block comes back guarded.
            auto unguarded = std::make_shared<Block>(*block);
            // The change is made on a copy. `block` still holds the guarded version, and that is
            // what the insert below puts back.
            unguarded->metadata["isDeletable"] = true;
            auto lift = std::make_shared<ReplaceNodeRequest>();
            lift->block = unguarded;
            requests.push_back(lift);
        }
        auto remove = std::make_shared<DeleteNodeRequest>();
        // The delete stands before the insert so that the block's id is not in the document twice.
        // `block` keeps the content available after the delete.
        remove->nodeId = block->id;
        auto insert = std::make_shared<InsertNodeRequest>();
        insert->index = *dropIndex_;
        insert->block = block;
        auto place = std::make_shared<ChangeSelectionRequest>();
        // Selects the moved block's whole text, so a block holding "abc" is selected from 0 to 3
        // in its new place.
        place->selection = DocumentSelection{{block->id, 0}, {block->id, block->text.length()}};
        requests.insert(requests.end(), {remove, insert, place});
    }
    // The edit notifies this controller's own listener, which would otherwise cancel and clear the
    // state in the middle of the submit. A failure is caught and logged, so the flag is reset and
    // the drag cleaned up either way.
    applying_ = true;
    try {
        view_.submit(requests);
    } catch (const std::exception& e) {
        g_warning("moving dragged content failed: %s", e.what());
    }
    applying_ = false;
    clear();
}

void BlockDragController::cancel() {
    clear();
}

// Brings the controller back to idle from any stage, including a press that never became a drag,
// so calling it twice does no harm. The hooks get null to take down the preview and the carried
// look.
void BlockDragController::clear() {
    longPress_.disconnect();
    edgeTimer_.disconnect();
    // Read before the fields below are reset; afterwards a block drag could no longer be told from
    // a text drag, and the block's own view would not be told that it ended.
    const bool blockDragged = dragging_ && !draggedSelection_;
    if (dragging_) {
        view_.get_style_context()->remove_class("kv-dragging");
    }
    dragging_ = false;
    pressedNode_.reset();
    draggedSelection_.reset();
    slots_.clear();
    slotIds_.clear();
    source_.reset();
    dropIndex_.reset();
    dropPosition_.reset();
    preview_.clear();
    previewImage_.clear();
    view_.setDropLine(std::nullopt);
    if (showPreview_) {
        showPreview_(nullptr, 0, 0);
    }
    if (blockDragged && draggedBlock_) {
        draggedBlock_(nullptr);
    }
}

}  // namespace kestrova::thought_editor::view
