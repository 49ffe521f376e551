// The inline calculator of the note body: after each change the line at the caret is asked for
// an answer, shown in a bar above the caret (or written at once in insert mode); Shift+Enter
// and the bar's actions apply it, Escape hides it. Also: tables drop their cell selection and
// editing when the document selection leaves them.

#include <gdk/gdkkeysyms.h>

#include <algorithm>

#include "core/text/utf.h"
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

// Null also while the bar exists but is hidden, which is how handleCalculatorKey() leaves
// Shift+Enter and Escape to others then.
CalculatorBar* DocumentView::calculatorBar() const {
    return calcBar_ != nullptr && calcBar_->get_visible() ? calcBar_ : nullptr;
}

// Several changes before the idle turn lead to one refresh.
void DocumentView::scheduleCalculatorRefresh() {
    if (calcRefreshScheduled_) {
        return;
    }
    calcRefreshScheduled_ = true;
    // The idle callback is not tied to the view's life, so it checks alive_ through a weak pointer
    // before it touches any member.
    Glib::signal_idle().connect_once([this, alive = std::weak_ptr<bool>(alive_)] {
        if (auto a = alive.lock(); a && *a) {
            // Cleared before the refresh, because an automatic insertion in there schedules
            // another one; with the flag still set, that request would be dropped.
            calcRefreshScheduled_ = false;
            refreshCalculator();
        }
    });
}

// Drops the candidate with the bar, so nothing can be accepted until a refresh finds one again.
// The widget is kept for reuse.
void DocumentView::hideCalculator() {
    calcCandidate_.reset();
    if (calcBar_ != nullptr) {
        calcBar_->hide();
    }
}

void DocumentView::refreshCalculator() {
    const auto settings = calculatorSettings();
    // These cases leave lastAutoInsertKey_ alone, so losing and regaining focus does not by itself
    // insert the same answer twice.
    if (settings.mode == InlineCalculatorMode::off || !is_focus() || composing() ||
        (hooks_.caretPopupShown && hooks_.caretPopupShown())) {
        hideCalculator();
        return;
    }
    auto candidate = calculator::evaluateCandidate(
        calculator::inlineCalculatorCandidateAt(editor_.document(), editor_.selection()), settings);
    if (!candidate) {
        hideCalculator();
        // With no candidate at the caret the last insertion is forgotten, and the same calculation
        // may be inserted again later.
        lastAutoInsertKey_.reset();
        return;
    }
    // Stored before either mode goes on: acceptCalculatorResult() reads the candidate from here.
    calcCandidate_ = candidate;
    if (settings.mode == InlineCalculatorMode::insert) {
        // Names one answer at one place: node, caret offset and result. A refresh that finds the
        // same three again writes nothing.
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
        // CalculatorBar::show() makes the bar and its children visible, so the view's own
        // show_all() must not.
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
    // Filled before it is measured, since the natural width depends on the new labels.
    calcBar_->show(*candidate->result, settings.shiftEnterMode);
    int minimum = 0;
    int natural = 0;
    calcBar_->get_preferred_width(minimum, natural);
    const double screen = get_allocated_width();
    const double w = std::min({360.0, screen - 24, static_cast<double>(natural)});
    // Starts 12 px right of the caret and is pushed back at the right edge: in a view 800 wide
    // with w = 300, a caret at x = 600 gives 612, clamped to 488. The inner max keeps the upper
    // bound from falling below 12 in a narrow view, as std::clamp needs ordered bounds.
    const double left = std::clamp(caret->x + 12, 12.0, std::max(12.0, screen - w - 12));
    // Above the caret's line, kept inside the text: from just under its top margin to a bar's
    // height above the end of its bottom margin.
    int x = 0;
    int caretTop = 0;
    window_to_buffer_coords(Gtk::TEXT_WINDOW_WIDGET, 0, static_cast<int>(caret->y), x, caretTop);
    const double lowest = textBottom() + kTextBottomMargin - 52.0;
    // With a top margin of 20, a caret line at 300 puts the bar at 256, while one at 0 gives -44,
    // raised to -8. The max again keeps the bounds in order when the text is short.
    const double top = std::clamp(caretTop - 44.0, 12.0 - get_top_margin(),
                                  std::max(12.0 - get_top_margin(), lowest));
    move_child(*calcBar_, static_cast<int>(left), static_cast<int>(top));
}

void DocumentView::acceptCalculatorResult(InlineCalculatorAcceptance acceptance, bool isAuto) {
    if (!calcCandidate_) {
        hideCalculator();
        return;
    }
    // Built before hideCalculator(), which resets the candidate they are made from.
    const auto requests = calculator::inlineCalculatorAcceptRequests(
        *calcCandidate_, editor_.selection(), acceptance);
    hideCalculator();
    if (!requests.empty()) {
        submit(requests);
    }
    // An automatic insertion keeps its key, so the refresh scheduled below cannot repeat it. An
    // accept by hand clears the key.
    if (!isAuto) {
        lastAutoInsertKey_.reset();
    }
    scheduleCalculatorRefresh();
}

// Returns true when the key was used up. Plain Enter and other keys fall through even while the
// bar is visible.
bool DocumentView::handleCalculatorKey(GdkEventKey* event) {
    if (event->type != GDK_KEY_PRESS || calculatorBar() == nullptr) {
        return false;
    }
    const bool enter = event->keyval == GDK_KEY_Return || event->keyval == GDK_KEY_KP_Enter;
    if (enter && (event->state & GDK_SHIFT_MASK) != 0) {
        // Comes first because the accept requests are built from editor_.selection().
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
        // The table that holds the document's selection keeps its cell state; the others lose
        // theirs.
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

// Records the cell by ids and also by position, so that tableFor() and resumeTableCell() can still
// find it after the ids have changed.
std::optional<DocumentView::EditedTableCell> DocumentView::editedTableCell() const {
    std::size_t ordinal = 0;
    for (const auto& block : editor_.document().blocks()) {
        if (block->kind != BlockKind::Table) {
            continue;
        }
        auto* table = dynamic_cast<InteractiveTable*>(binding_->embedOf(block->id));
        const auto cell = table != nullptr ? table->editingCell() : std::nullopt;
        const auto& rows = block->rows;
        // The widget's address is checked against the document's rows before it is used as an
        // index.
        if (cell && cell->row < static_cast<int>(rows.size()) &&
            cell->column < static_cast<int>(rows[cell->row].size())) {
            return EditedTableCell{block->id, ordinal, rows[cell->row][cell->column]->id, *cell};
        }
        // Counts tables alone, with or without a widget: in paragraph, table, paragraph, table,
        // the last one has ordinal 1.
        ++ordinal;
    }
    return std::nullopt;
}

InteractiveTable* DocumentView::tableFor(const EditedTableCell& cell) const {
    const Document& document = editor_.document();
    std::optional<std::string> id;
    if (document.byId(cell.tableId)) {
        id = cell.tableId;
    } else {
        // A step read back from the stored body may give the table new ids: the same table is
        // the one at the same place among the note's tables.
        std::size_t ordinal = 0;
        for (const auto& block : document.blocks()) {
            // The ordinal advances only on tables, since && skips the increment for other blocks.
            if (block->kind == BlockKind::Table && ordinal++ == cell.tableOrdinal) {
                id = block->id;
                break;
            }
        }
    }
    return id ? dynamic_cast<InteractiveTable*>(binding_->embedOf(*id)) : nullptr;
}

// The result says that the attempt was scheduled, not that the cell was found. In the callback,
// true means try again on the next frame and false ends it.
bool DocumentView::resumeTableCell(const EditedTableCell& cell) {
    // The step built this view anew: its table takes the keys once it is shown and laid out,
    // or the view's own focus and caret, given on its first frames, would take them back.
    add_tick_callback([this, cell, frames = 0](const Glib::RefPtr<Gdk::FrameClock>&) mutable {
        // Gives up after kResumeFrames frames, so a table that never appears does not keep the
        // callback running.
        if (++frames > kResumeFrames) {
            return false;
        }
        auto* table = tableFor(cell);
        // GTK gives a widget that is not yet laid out a width of 1, so a wider one shows that
        // layout has happened.
        if (table == nullptr || binding_->loading() || !table->get_mapped() ||
            table->get_allocated_width() <= 1) {
            return true;
        }
        const auto& rows = table->block()->rows;
        if (rows.empty()) {
            return false;
        }
        std::optional<formulas::TableCellAddress> at;
        for (int r = 0; r < static_cast<int>(rows.size()) && !at; ++r) {
            for (int c = 0; c < static_cast<int>(rows[r].size()); ++c) {
                if (rows[r][c]->id == cell.cellId) {
                    at = formulas::TableCellAddress{r, c};
                    break;
                }
            }
        }
        if (!at) {
            // The cell's id is gone, so its old address is fitted to the table: row 5 of a table
            // now 3 rows high becomes row 2. The column is fitted to that row's own length.
            const int row = std::clamp(cell.address.row, 0, static_cast<int>(rows.size()) - 1);
            const int lastColumn = static_cast<int>(rows[row].size()) - 1;
            if (lastColumn < 0) {
                return false;
            }
            at = formulas::TableCellAddress{row, std::clamp(cell.address.column, 0, lastColumn)};
        }
        table->startEditingCell(*at);
        // The caret goes to the end of the text, but only if editing really began in this cell.
        if (table->editingCell() == at) {
            table->field().set_position(-1);
        }
        return false;
    });
    return true;
}

// Puts the caret at the start of the text block after the table. If the table is last, or a block
// without text follows, an empty paragraph is inserted there first.
void DocumentView::leaveTable(const std::string& tableId) {
    const Document& document = editor_.document();
    const auto index = document.indexOf(tableId);
    if (!index) {
        return;
    }
    std::vector<RequestPtr> requests;
    std::string target;
    if (*index + 1 < document.blocks().size() && document.at(*index + 1)->isTextBlock()) {
        target = document.at(*index + 1)->id;
    } else {
        auto line = makeParagraph(AttributedText());
        target = line->id;
        auto insert = std::make_shared<InsertNodeRequest>();
        insert->index = *index + 1;
        insert->block = line;
        requests.push_back(insert);
    }
    // Queued after the insertion, because the selection may name the paragraph that request
    // creates.
    auto caret = std::make_shared<ChangeSelectionRequest>();
    caret->selection = DocumentSelection{{target, 0}, {target, 0}};
    requests.push_back(caret);
    grab_focus();
    submit(requests);
    revealCaret();
}

// An unknown table or cell id does nothing. Without edit the cell is only shown; start and end
// matter just when it is opened for editing.
void DocumentView::showTableMatch(const std::string& tableId, const std::string& cellId,
                                  std::size_t start, std::size_t end, bool edit) {
    auto* table = dynamic_cast<InteractiveTable*>(binding_->embedOf(tableId));
    if (table == nullptr) {
        return;
    }
    const auto& rows = table->block()->rows;
    for (int r = 0; r < static_cast<int>(rows.size()); ++r) {
        for (int c = 0; c < static_cast<int>(rows[r].size()); ++c) {
            const Block& cell = *rows[r][c];
            if (cell.id != cellId) {
                continue;
            }
            if (!edit) {
                table->showCell({r, c});
                return;
            }
            table->startEditingCell({r, c});
            if (table->editingCell() == formulas::TableCellAddress{r, c}) {
                // The entry counts characters, the match UTF-16 units.
                const std::string utf8 = cell.text.toUtf8();
                // Goes from UTF-16 units to UTF-8 bytes to characters. In "é😀x" the x spans units
                // 3 to 4, which are bytes 6 to 7 and characters 2 to 3.
                const auto chars = [&](std::size_t units) {
                    const std::size_t bytes = text::utf16ToUtf8Offset(utf8, units);
                    return static_cast<int>(g_utf8_strlen(utf8.c_str(), static_cast<long>(bytes)));
                };
                table->field().select_region(chars(start), chars(end));
            }
            return;
        }
    }
}

}  // namespace kestrova::thought_editor::view
