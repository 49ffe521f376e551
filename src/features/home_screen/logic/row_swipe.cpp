/*
 * Tracks one swipe at a time and picks colours for the panel behind it. begin() arms the tracker,
 * moveBy() adds up the movement, and end() or cancel() disarms it; without an armed note, movement
 * is ignored and end() gives no action.
 */
#include "features/home_screen/logic/row_swipe.h"

#include <algorithm>

#include "core/text/whitespace.h"

namespace kestrova::home {

void RowSwipe::begin(std::int64_t thoughtId, double rowWidth) {
    thoughtId_ = thoughtId;
    // At least 1, so that processProgress can divide by it and the commit distance is above 0.
    width_ = std::max(1.0, rowWidth);
    offset_ = 0;
}

void RowSwipe::moveBy(double dx) {
    if (thoughtId_) {
        // Clamping the running sum means a drag past the edge builds up no excess to undo when it
        // turns back.
        offset_ = std::clamp(offset_ + dx, -width_, width_);
    }
}

std::optional<RowSwipeAction> RowSwipe::end() {
    if (!thoughtId_) {
        return std::nullopt;
    }
    // A row 300 wide commits at an offset of 120 or -120, both included.
    const double commit = width_ * kCommitFraction;
    std::optional<RowSwipeAction> action;
    if (offset_ >= commit) {
        action = RowSwipeAction::process;
    } else if (offset_ <= -commit) {
        action = RowSwipeAction::archive;
    }
    // Clears the offset, so the action has to be chosen before this.
    cancel();
    return action;
}

void RowSwipe::cancel() {
    thoughtId_.reset();
    offset_ = 0;
}

double RowSwipe::processProgress() const {
    return thoughtId_ ? std::clamp(offset_ / width_, 0.0, 1.0) : 0;
}

std::vector<design::Argb> processSwipeColors(const db::Thought& note, bool hasWebLink,
                                             const design::AppSemanticColors& semantic,
                                             design::Argb primary) {
    std::vector<design::Argb> colors;
    const auto add = [&](bool applies, design::Argb color) {
        // Themes may give two traits the same colour; the first one keeps its place.
        if (applies && std::find(colors.begin(), colors.end(), color) == colors.end()) {
            colors.push_back(color);
        }
    };
    const auto filled = [](const std::optional<std::string>& text) {
        return text && !text::trim(*text).empty();
    };
    add(note.isTask, semantic.taskColor);
    add(note.dueDate.has_value(), semantic.dueSoonColor);
    add(note.reminderAt.has_value(), 0xFFD58BC6);
    add(note.startDate.has_value() || note.endDate.has_value(), semantic.eventColor);
    add(hasWebLink, semantic.linkColor);
    add(filled(note.title) || filled(note.preview) || !text::trim(note.bodyPlaintext).empty(),
        semantic.noteColor);
    if (colors.empty()) {
        colors.push_back(primary);
    }
    return colors;
}

}  // namespace kestrova::home
