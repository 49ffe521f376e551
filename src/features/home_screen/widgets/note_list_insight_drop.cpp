// A note dragged from the list onto another note row: the row takes it when the dragged note is
// neither an insight nor part of one and the row's note is live, not archived, not a source and
// not leaving the list. The hovered row glows with the rotating backlight; the row receiving an
// absorb settles its title once, when it becomes the target (a later absorb into the same target
// while it still holds plays nothing new).
#include <glibmm/main.h>

#include "design/widgets/theme_runtime.h"
#include "features/home_screen/logic/insight_backlight.h"
#include "features/home_screen/widgets/insight_backlight_paint.h"
#include "features/home_screen/widgets/note_list_paint.h"
#include "features/home_screen/widgets/note_list_view.h"
#include "notes/services/thought_bulk_actions.h"

namespace kestrova::home {

namespace {

constexpr int kBacklightFrameMs = 16;

}  // namespace

int NoteListView::insightDropAt(int y) const {
    if (!dragNote_ || !callbacks_.noteDroppedOnNote || !data_) {
        return -1;
    }
    const int index = entryAt(y);
    if (index < 0 || data_->model.entries[index].kind != NoteListEntryKind::thought) {
        return -1;
    }
    const db::Thought& target = *data_->model.entries[index].thought;
    if (callbacks_.rowMotion && callbacks_.rowMotion(target.id)) {
        return -1;  // a row on its way out takes nothing
    }
    const notes::ThoughtDragPayload payload{dragNote_->id, dragNote_->riverId, dragNote_->isInsight,
                                            dragNote_->insightId};
    return notes::thoughtAcceptsThought(target, payload) ? index : -1;
}

void NoteListView::setInsightHover(std::optional<std::int64_t> thoughtId) {
    if (thoughtId == insightHover_) {
        return;
    }
    if (thoughtId && !insightHover_) {
        backlightStart_ = g_get_monotonic_time();
    }
    insightHover_ = thoughtId;
    syncBacklightTick();
    canvas_.queue_draw();
}

void NoteListView::setAbsorbTarget(std::optional<std::int64_t> thoughtId) {
    if (thoughtId == absorbTarget_) {
        return;
    }
    absorbTarget_ = thoughtId;
    if (thoughtId) {
        startAnimation(*thoughtId, RowAnimation::titleSettle);
    }
    syncBacklightTick();
    canvas_.queue_draw();
}

void NoteListView::syncBacklightTick() {
    // Only a hovered row turns; the absorbing one and reduced motion hold still.
    const bool turning =
        insightHover_ && insightHover_ != absorbTarget_ && !design::ThemeRuntime::reducedMotion();
    if (!turning) {
        backlightTick_.disconnect();
        return;
    }
    if (!backlightTick_.connected()) {
        backlightTick_ = Glib::signal_timeout().connect(
            [this] {
                canvas_.queue_draw();
                return true;
            },
            kBacklightFrameMs);
    }
}

void NoteListView::paintBacklight(const Cairo::RefPtr<Cairo::Context>& cr, int index, double rowY,
                                  double width) {
    const NoteListEntry& e = data_->model.entries[index];
    if (e.kind != NoteListEntryKind::thought) {
        return;
    }
    // The absorbing row wears its own look (its title settles) instead of the glow.
    const std::int64_t id = e.thought->id;
    if (id != insightHover_ || id == absorbTarget_) {
        return;
    }
    const auto& theme = design::ThemeRuntime::instance().drawn();
    const auto colors =
        insightBacklightColors(*e.thought, *data_->folders, theme.scheme, theme.semantic);
    const double elapsedMs = static_cast<double>(g_get_monotonic_time() - backlightStart_) / 1000.0;
    const double phase = insightBacklightPhase(elapsedMs, design::ThemeRuntime::reducedMotion());
    const double x = rowIndent(e);
    paintInsightBacklight(cr, x, rowY + 2, width - x - kListPaddingX, heights_[index] - 4, phase,
                          colors);
}

}  // namespace kestrova::home
