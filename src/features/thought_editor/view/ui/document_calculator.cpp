// The inline calculator of the note body: after each change the line at the caret is asked for
// an answer, shown in a bar above the caret (or written at once in insert mode); Shift+Enter
// and the bar's actions apply it, Escape hides it. Also: tables drop their cell selection and
// editing when the document selection leaves them.

#include <gdk/gdkkeysyms.h>

#include <algorithm>

#include "features/thought_editor/view/ui/calculator_bar.h"
#include "features/thought_editor/view/ui/document_view.h"
#include "features/thought_editor/view/ui/interactive_table.h"

namespace kestrova::thought_editor::view {

using calculator::InlineCalculatorAcceptance;
using calculator::InlineCalculatorMode;

calculator::InlineCalculatorSettings DocumentView::calculatorSettings() const {
    return hooks_.calculatorSettings ? hooks_.calculatorSettings()
                                     : calculator::InlineCalculatorSettings{};
}

CalculatorBar* DocumentView::calculatorBar() const {
    return calcBar_ != nullptr && calcBar_->get_visible() ? calcBar_ : nullptr;
}

void DocumentView::scheduleCalculatorRefresh() {
    if (calcRefreshScheduled_) {
        return;
    }
    calcRefreshScheduled_ = true;
    Glib::signal_idle().connect_once([this, alive = std::weak_ptr<bool>(alive_)] {
        if (auto a = alive.lock(); a && *a) {
            calcRefreshScheduled_ = false;
            refreshCalculator();
        }
    });
}

void DocumentView::hideCalculator() {
    calcCandidate_.reset();
    if (calcBar_ != nullptr) {
        calcBar_->hide();
    }
}

void DocumentView::refreshCalculator() {
    const auto settings = calculatorSettings();
    if (settings.mode == InlineCalculatorMode::off || !is_focus() || composing() ||
        (hooks_.caretPopupShown && hooks_.caretPopupShown())) {
        hideCalculator();
        return;
    }
    auto candidate = calculator::evaluateCandidate(
        calculator::inlineCalculatorCandidateAt(editor_.document(), editor_.selection()), settings);
    if (!candidate) {
        hideCalculator();
        lastAutoInsertKey_.reset();
        return;
    }
    calcCandidate_ = candidate;
    if (settings.mode == InlineCalculatorMode::insert) {
        const std::string key = candidate->nodeId + ":" + std::to_string(candidate->caretOffset) +
                                ":" + candidate->result->key;
        if (key != lastAutoInsertKey_) {
            lastAutoInsertKey_ = key;
            acceptCalculatorResult(InlineCalculatorAcceptance::append, true);
        }
        return;
    }
    const auto caret = caretRect();
    if (!caret) {
        hideCalculator();
        return;
    }
    if (calcBar_ == nullptr) {
        calcBar_ = Gtk::manage(new CalculatorBar());
        calcBar_->set_no_show_all(true);
        calcBar_->onAppend = [this] {
            acceptCalculatorResult(InlineCalculatorAcceptance::append, false);
        };
        calcBar_->onReplace = [this] {
            acceptCalculatorResult(InlineCalculatorAcceptance::replace, false);
        };
        // In the text's own coordinates, so it scrolls with the caret's line.
        add_child_in_window(*calcBar_, Gtk::TEXT_WINDOW_TEXT, 0, 0);
    }
    calcBar_->show(*candidate->result, settings.shiftEnterMode);
    int minimum = 0;
    int natural = 0;
    calcBar_->get_preferred_width(minimum, natural);
    const double screen = get_allocated_width();
    const double w = std::min({360.0, screen - 24, static_cast<double>(natural)});
    const double left = std::clamp(caret->x + 12, 12.0, std::max(12.0, screen - w - 12));
    // Above the caret's line, kept inside the text: from just under its top margin to a bar's
    // height above the end of its bottom margin.
    int x = 0;
    int caretTop = 0;
    window_to_buffer_coords(Gtk::TEXT_WINDOW_WIDGET, 0, static_cast<int>(caret->y), x, caretTop);
    const double lowest = textBottom() + kTextBottomMargin - 52.0;
    const double top = std::clamp(caretTop - 44.0, 12.0 - get_top_margin(),
                                  std::max(12.0 - get_top_margin(), lowest));
    move_child(*calcBar_, static_cast<int>(left), static_cast<int>(top));
}

void DocumentView::acceptCalculatorResult(InlineCalculatorAcceptance acceptance, bool isAuto) {
    if (!calcCandidate_) {
        hideCalculator();
        return;
    }
    const auto requests = calculator::inlineCalculatorAcceptRequests(
        *calcCandidate_, editor_.selection(), acceptance);
    hideCalculator();
    if (!requests.empty()) {
        submit(requests);
    }
    if (!isAuto) {
        lastAutoInsertKey_.reset();
    }
    scheduleCalculatorRefresh();
}

bool DocumentView::handleCalculatorKey(GdkEventKey* event) {
    if (event->type != GDK_KEY_PRESS || calculatorBar() == nullptr) {
        return false;
    }
    const bool enter = event->keyval == GDK_KEY_Return || event->keyval == GDK_KEY_KP_Enter;
    if (enter && (event->state & GDK_SHIFT_MASK) != 0) {
        flushSelection();
        acceptCalculatorResult(calculatorSettings().shiftEnterMode ==
                                       calculator::InlineCalculatorShiftEnterMode::replace
                                   ? InlineCalculatorAcceptance::replace
                                   : InlineCalculatorAcceptance::append,
                               false);
        return true;
    }
    if (event->keyval == GDK_KEY_Escape) {
        hideCalculator();
        return true;
    }
    return false;
}

void DocumentView::tablesFollowSelection() {
    if (calculations_->identities().empty()) {
        return;  // no tables in the note
    }
    const auto held = tableOps_->selectedTableIdentity();
    for (const auto& block : editor_.document().blocks()) {
        if (block->kind != BlockKind::Table) {
            continue;
        }
        if (held && *held == formulas::tableIdentity(*block)) {
            continue;
        }
        if (auto* table = dynamic_cast<InteractiveTable*>(binding_->embedOf(block->id))) {
            if (table->cellSelection() || table->editingCell()) {
                table->selectionLeft();
            }
        }
    }
}

}  // namespace kestrova::thought_editor::view
