// The cell toolbar of the interactive table: neighbour cells, the formula switch, the cell
// style menu, bold, italic, strikethrough and alignment of the edited cell; and the strips
// that add a row at the bottom or a column at the right.

#include <gtkmm/cssprovider.h>
#include <gtkmm/entry.h>
#include <gtkmm/menu.h>
#include <gtkmm/menubutton.h>
#include <gtkmm/menuitem.h>
#include <gtkmm/togglebutton.h>

#include <algorithm>
#include <functional>

#include "core/text/utf.h"
#include "document/formulas/table_editor_operations.h"
#include "document/markdown_extensions.h"
#include "features/thought_editor/view/ui/calculator_bar.h"
#include "features/thought_editor/view/ui/interactive_table.h"

namespace kestrova::thought_editor::view {

using formulas::TableCellAlignment;
using formulas::TableMoveDirection;

namespace {
// An active tool (bold over a bold selection, the cell's alignment) sits on a primary tint.
const Glib::RefPtr<Gtk::CssProvider>& activeToolCss() {
    // Built on first use and then shared by all toggle tools.
    static const Glib::RefPtr<Gtk::CssProvider> css = [] {
        auto provider = Gtk::CssProvider::create();
        provider->load_from_data(
            "button:checked { background-image: none; background-color: "
            "alpha(@theme_selected_bg_color, 0.2); }");
        return provider;
    }();
    return css;
}

Gtk::Button* toolButton(Gtk::Box& box, const char* icon, const char* tooltip, bool toggle = false) {
    Gtk::Button* button =
        toggle ? Gtk::manage(new Gtk::ToggleButton()) : Gtk::manage(new Gtk::Button());
    if (toggle) {
        // The provider is attached to this button's own style context, so other toggle buttons in
        // the application keep their look.
        button->get_style_context()->add_provider(activeToolCss(),
                                                  GTK_STYLE_PROVIDER_PRIORITY_APPLICATION);
    }
    button->set_image_from_icon_name(icon, Gtk::ICON_SIZE_SMALL_TOOLBAR);
    button->set_relief(Gtk::RELIEF_NONE);
    button->set_tooltip_text(tooltip);
    // A click must not take the keyboard focus from the cell's entry, where the selection the
    // tools act on lives.
    button->set_can_focus(false);
    box.pack_start(*button, false, false);
    return button;
}
}  // namespace

void InteractiveTable::buildToolbar() {
    toolbar_ = Gtk::manage(new Gtk::Box(Gtk::ORIENTATION_HORIZONTAL, 0));
    toolbar_->get_style_context()->add_class("kv-card");
    toolbar_->get_style_context()->add_class("kv-table-toolbar");
    // A show_all on a parent leaves the toolbar hidden; updateToolbar shows it explicitly once a
    // cell is being edited.
    toolbar_->set_no_show_all(true);
    previous_ = toolButton(*toolbar_, "go-previous-symbolic", "Previous cell");
    previous_->signal_clicked().connect([this] { moveEditing(TableMoveDirection::left, true); });
    auto* next = toolButton(*toolbar_, "go-next-symbolic", "Next cell");
    next->signal_clicked().connect([this] {
        // When there is no further cell to move to, Next grows the table by a row and carries on
        // there.
        if (!moveEditing(TableMoveDirection::right, true)) {
            appendRowAndEditFirstCell();
        }
    });
    formula_ = dynamic_cast<Gtk::ToggleButton*>(
        toolButton(*toolbar_, "accessories-calculator-symbolic", "Use as formula", true));
    formula_->signal_clicked().connect([this] {
        // set_active emits clicked as well, so without this flag a refresh of the button would
        // toggle the formula mode it only meant to display.
        if (!updatingToolbar_) {
            toggleEditingFormula();
        }
    });
    style_ = Gtk::manage(new Gtk::MenuButton());
    style_->set_relief(Gtk::RELIEF_NONE);
    style_->set_tooltip_text("Cell style");
    style_->set_can_focus(false);
    // Initial text only; updateToolbar replaces it with the label of the edited cell's block type.
    styleLabel_ = Gtk::manage(new Gtk::Label("Body"));
    style_->add(*styleLabel_);
    auto* menu = Gtk::manage(new Gtk::Menu());
    for (const auto& choice : formulas::kTableCellStyleChoices) {
        auto* item = Gtk::manage(new Gtk::MenuItem(choice.label));
        item->signal_activate().connect(
            [this, type = std::string(choice.blockType)] { setEditingBlockType(type); });
        menu->append(*item);
    }
    menu->show_all();
    style_->set_popup(*menu);
    toolbar_->pack_start(*style_, false, false);
    // Tools that do not fit the table's width fold, from the last, into the "More" menu.
    auto* moreMenu = Gtk::manage(new Gtk::Menu());
    // Pairs a toolbar button with a menu item that runs the same action. Both exist from the
    // start, and updateToolbar decides which of the two is visible.
    auto foldable = [this, moreMenu](Gtk::Button* button, const char* label,
                                     std::function<void()> action) {
        auto* item = Gtk::manage(new Gtk::MenuItem(label));
        // The menu item takes a copy of the action, and this has to come before the button's
        // handler moves it away.
        item->signal_activate().connect(action);
        // Items appear one by one as their buttons fold, so opening or showing the whole menu must
        // not reveal them.
        item->set_no_show_all(true);
        moreMenu->append(*item);
        // A tool's active look set from the cell clicks it too: only the user's clicks act.
        button->signal_clicked().connect([this, action = std::move(action)] {
            if (!updatingToolbar_) {
                action();
            }
        });
        // Entries are stored in packing order, which is what lets updateToolbar fold from the
        // right by walking the list backwards.
        folds_.push_back({button, item});
    };
    const std::pair<const char*, Attribution> styles[] = {
        {"format-text-bold-symbolic", Attribution::bold()},
        {"format-text-italic-symbolic", Attribution::italics()},
        {"format-text-strikethrough-symbolic", Attribution::strikethrough()}};
    const char* styleTips[] = {"Bold", "Italic", "Strikethrough"};
    for (std::size_t i = 0; i < 3; ++i) {
        // The cast holds because toolButton creates a ToggleButton whenever its last argument is
        // true.
        auto* b = static_cast<Gtk::ToggleButton*>(
            toolButton(*toolbar_, styles[i].first, styleTips[i], true));
        foldable(b, styleTips[i], [this, a = styles[i].second] { toggleEditingAttribution(a); });
        styleTools_.emplace_back(b, styles[i].second);
    }
    link_ = static_cast<Gtk::ToggleButton*>(
        toolButton(*toolbar_, "insert-link-symbolic", "Link", true));
    foldable(link_, "Link", [this] { insertLinkIntoCell(); });
    wikiLink_ = static_cast<Gtk::ToggleButton*>(
        toolButton(*toolbar_, "text-x-generic-symbolic", "Wiki link", true));
    foldable(wikiLink_, "Wiki link", [this] { insertWikiLinkIntoCell(); });
    const std::tuple<const char*, const char*, TableCellAlignment> aligns[] = {
        {"format-justify-left-symbolic", "Align left", TableCellAlignment::left},
        {"format-justify-center-symbolic", "Align center", TableCellAlignment::center},
        {"format-justify-right-symbolic", "Align right", TableCellAlignment::right}};
    for (const auto& [icon, tip, alignment] : aligns) {
        auto* b = static_cast<Gtk::ToggleButton*>(toolButton(*toolbar_, icon, tip, true));
        foldable(b, tip, [this, a = alignment] { setEditingAlignment(a); });
        alignTools_.emplace_back(b, alignment);
    }
    more_ = Gtk::manage(new Gtk::MenuButton());
    more_->set_image_from_icon_name("view-more-symbolic", Gtk::ICON_SIZE_SMALL_TOOLBAR);
    more_->set_relief(Gtk::RELIEF_NONE);
    more_->set_tooltip_text("More cell tools");
    more_->set_can_focus(false);
    more_->set_popup(*moreMenu);
    toolbar_->pack_start(*more_, false, false);
    // The position is provisional; updateToolbar moves the toolbar once its width is known.
    put(*toolbar_, 0, 0);
}

std::string InteractiveTable::toolbarStyleLabel() const {
    return styleLabel_->get_text();
}

bool InteractiveTable::toolbarToolActive(const std::string& tooltip) const {
    // Tools are found by tooltip, and folded ones are still found because hiding leaves them in
    // the box. The formula button's tooltip changes with its state, so it has to be asked for by
    // its current text. An unknown tooltip gives false.
    for (auto* child : toolbar_->get_children()) {
        auto* toggle = dynamic_cast<Gtk::ToggleButton*>(child);
        if (toggle != nullptr && toggle->get_tooltip_text() == tooltip) {
            return toggle->get_active();
        }
    }
    return false;
}

void InteractiveTable::updateToolbarMarks() {
    if (!session_ || toolbar_ == nullptr) {
        return;
    }
    // The bounds are ordered UTF-16 offsets, the unit in which the attributed text is indexed.
    const auto [start, end] = fieldSelection();
    const AttributedText& text = session_->text();
    const auto link = formulas::linkAtCellSelection(text, start, end);
    const auto cell = editingCell();
    // A cell without a textAlign entry counts as left aligned, so the left tool lights up by
    // default.
    std::string align = "left";
    const auto row = cell ? static_cast<std::size_t>(cell->row) : 0;
    const auto column = cell ? static_cast<std::size_t>(cell->column) : 0;
    // The zeros used when no cell is edited never reach the lookup, as cell is tested first. The
    // bounds are checked too, because block_ may have fewer rows or columns than the address
    // needs.
    if (cell && row < block_->rows.size() && column < block_->rows[row].size()) {
        const auto& meta = block_->rows[row][column]->metadata;
        if (const auto found = meta.find("textAlign"); found != meta.end() && found->is_string()) {
            align = found->get<std::string>();
        }
    }
    // Each set_active below can emit clicked; with the flag up, the handlers ignore it instead of
    // changing the cell.
    updatingToolbar_ = true;
    for (auto& [button, attribution] : styleTools_) {
        // A range carries a style when every character of it does; the entry keeps no style for
        // the characters typed next, so a caret never does.
        bool throughout = start < end;
        // With bold on the first two of three selected characters, the loop stops at the third and
        // the Bold tool stays unlit.
        for (std::size_t i = start; i < end && throughout; ++i) {
            throughout = text.hasAttributionAt(attribution, i);
        }
        button->set_active(throughout);
    }
    link_->set_active(link.has_value());
    wikiLink_->set_active(link && link->starts_with(kInternalLinkPrefix));
    for (auto& [button, alignment] : alignTools_) {
        button->set_active(align == formulas::alignmentName(alignment));
    }
    updatingToolbar_ = false;
}

void InteractiveTable::updateToolbar() {
    if (!session_) {
        toolbar_->hide();
        return;
    }
    updatingToolbar_ = true;
    // Relies on an edited cell existing whenever session_ does, since the address is dereferenced
    // without a test.
    previous_->set_sensitive(formulas::neighbourCell(*editingCell(), TableMoveDirection::left, true,
                                                     rowCount(), columnCount())
                                 .has_value());
    formula_->set_sensitive(formulas::tableSupportsFormulaSchema(*block_));
    formula_->set_active(session_->isFormula());
    formula_->set_tooltip_text(session_->isFormula() ? "Treat as text" : "Use as formula");
    styleLabel_->set_text(formulas::tableCellStyleLabel(session_->blockType()));
    link_->set_sensitive(!session_->isFormula());
    auto host = host_.lock();
    wikiLink_->set_sensitive(!session_->isFormula() && host && host->pickNote);
    // Lowered before the call below, which raises and lowers the same flag itself. It is a plain
    // flag, not a counter, so the two sections must not nest.
    updatingToolbar_ = false;
    updateToolbarMarks();
    // Brings back every tool the previous pass folded, so each layout starts from the full set and
    // a widened table regains its buttons.
    for (auto* child : toolbar_->get_children()) {
        child->show_all();
    }
    toolbar_->show();
    // The toolbar keeps inside the table's width (a narrow pane, the context card beside the
    // note): the tools that do not fit go into "More", the last first.
    const int width = get_allocated_width();
    int minimum = 0;
    int natural = 0;
    // The "More" button was shown by the loop above and is hidden again, so that its width counts
    // only once something is folded.
    more_->hide();
    for (auto& [button, item] : folds_) {
        item->hide();
        // A folded tool must be as available as its button, for example Link while the cell is a
        // formula.
        item->set_sensitive(button->get_sensitive());
    }
    toolbar_->get_preferred_width(minimum, natural);
    // The width is measured again after each fold, because the first one also adds the "More"
    // button. If every button were 30 wide, a natural width of 500 in a table of 400 would go 500,
    // 470, 440, 410, 380 and stop after five folds.
    for (auto fold = folds_.rbegin(); fold != folds_.rend() && natural > width; ++fold) {
        fold->button->hide();
        fold->item->show();
        more_->show();
        toolbar_->get_preferred_width(minimum, natural);
    }
    // Remembers the width this layout was made for.
    foldedWidth_ = width;
    const int centred = (width + 28 - natural) / 2;
    // The clamp keeps the toolbar inside the table: at width 320 and natural 300, centred is 24
    // but the limit is 20. When even the folded toolbar is too wide, it starts at 0.
    move(*toolbar_, std::clamp(centred, 0, std::max(0, width - natural)), 0);
}

void InteractiveTable::setEditingBlockType(const std::string& blockType) {
    if (!session_) {
        return;
    }
    session_->setBlockType(blockType);
    pushCellEdit();
    updateToolbar();
    // The session is tested again instead of being assumed to survive the push and the refresh.
    if (session_) {
        field_.grab_focus_without_selecting();
    }
}

void InteractiveTable::toggleEditingAttribution(const Attribution& attribution) {
    int start = 0;
    int end = 0;
    if (!session_ || !field_.get_selection_bounds(start, end) || start == end) {
        return;  // a caret: the entry has no styles for the next characters
    }
    const std::string raw = field_.get_text().raw();
    // GTK counts characters while the attributes count UTF-16 units, so the offset goes through
    // bytes. An emoji is one character, four bytes and two units, so the position after it is 1 in
    // the entry and 2 in the text.
    auto offset = [&](int chars) {
        return text::utf8ToUtf16Offset(
            raw,
            static_cast<std::size_t>(g_utf8_offset_to_pointer(raw.c_str(), chars) - raw.c_str()));
    };
    const std::size_t from = offset(std::min(start, end));
    const std::size_t to = offset(std::max(start, end));
    AttributedText text = session_->text();
    bool throughout = true;
    for (std::size_t i = from; i < to && throughout; ++i) {
        throughout = text.hasAttributionAt(attribution, i);
    }
    // Only a range that carries the style throughout loses it. A partly styled range is styled
    // completely first, so a second click is needed to clear it.
    if (throughout) {
        text.removeAttribution(attribution, from, to);
    } else {
        text.addAttribution(attribution, from, to);
    }
    // Attributes do not change the text's length, so the caret stays valid, and the entry's own
    // text needs no update.
    session_->setText(std::move(text), session_->caret());
    pushCellEdit();
    if (session_) {
        updateToolbarMarks();
        field_.grab_focus_without_selecting();
    }
}

void InteractiveTable::setEditingAlignment(TableCellAlignment alignment) {
    auto host = host_.lock();
    const auto cell = editingCell();
    if (!cell || !host || !host->operations) {
        return;
    }
    // Alignment belongs to the table's cell and not to the session's text, so it goes through the
    // host's operations as a range of one cell, without pushCellEdit.
    host->operations->setRangeAlignment(
        block_->id, formulas::TableCellRange::cell(cell->row, cell->column), alignment);
    // The entry is realigned by hand to match, and the marks are refreshed after the operation
    // because they read the alignment from block_.
    if (session_) {
        field_.set_alignment(alignment == TableCellAlignment::center  ? 0.5f
                             : alignment == TableCellAlignment::right ? 1.0f
                                                                      : 0.0f);
        updateToolbarMarks();
        field_.grab_focus_without_selecting();
    }
}

void InteractiveTable::toggleEditingFormula() {
    if (!session_ || !formulas::tableSupportsFormulaSchema(*block_)) {
        return;
    }
    if (session_->isFormula()) {
        // Leaving formula mode keeps the text as it is, including a leading equals sign.
        session_->setFormulaMode(false);
    } else {
        if (!formulas::beginsWithEquals(session_->text())) {
            // The inserted sign takes on the attributes that span the whole text, so a fully bold
            // cell stays fully bold.
            AttributedText text = session_->text().inserted(
                0, formulas::textWithWholeTextAttributions(session_->text(), u"="));
            // Taken before the call, since the text is moved away in the same argument list.
            const auto length = text.length();
            session_->setText(std::move(text), length);
            // Replacing the entry's text fires its change signals, which must not be handled as
            // typing; the session already holds the new text.
            suppressFieldEvents_ = true;
            field_.set_text(session_->text().toUtf8());
            // Position -1 means the end, matching the caret just given to the session.
            field_.set_position(-1);
            suppressFieldEvents_ = false;
        }
        session_->setFormulaMode(true);
    }
    pushCellEdit();
    suggestion_.reset();
    bar_->hide();
    updateToolbar();
    if (session_) {
        field_.grab_focus_without_selecting();
    }
}

// Returns the entry's selection as ordered UTF-16 offsets. With nothing selected both are the
// caret, so callers can treat start == end as "no range".
std::pair<std::size_t, std::size_t> InteractiveTable::fieldSelection() const {
    int start = 0;
    int end = 0;
    auto& field = const_cast<Gtk::Entry&>(field_);
    if (!field.get_selection_bounds(start, end)) {
        start = end = field.get_position();
    }
    const std::string raw = field_.get_text().raw();
    const long chars = g_utf8_strlen(raw.c_str(), -1);
    auto offset = [&](int c) {
        // g_utf8_offset_to_pointer does not check for the end of the string, so a position beyond
        // the text must be cut back first.
        const long clamped = std::clamp<long>(c, 0, chars);
        return text::utf8ToUtf16Offset(
            raw,
            static_cast<std::size_t>(g_utf8_offset_to_pointer(raw.c_str(), clamped) - raw.c_str()));
    };
    return {offset(std::min(start, end)), offset(std::max(start, end))};
}

void InteractiveTable::applyLinkToEditingText(
    const std::string& url, const std::optional<std::string>& collapsedText,
    std::optional<std::pair<std::size_t, std::size_t>> selection) {
    if (!session_) {
        return;
    }
    // A selection passed in wins over the live one, because the field's own may have changed while
    // a dialog or picker was open.
    const auto [start, end] = selection.value_or(fieldSelection());
    auto edit = formulas::applyLinkToCellText(session_->text(), start, end, url, collapsedText);
    // Nothing to apply: the text stays untouched and typing resumes in the field.
    if (!edit) {
        field_.grab_focus_without_selecting();
        return;
    }
    session_->setText(std::move(edit->text), edit->selectionEnd);
    session_->syncFormulaFlag();
    suppressFieldEvents_ = true;
    field_.set_text(session_->text().toUtf8());
    // The way back from UTF-16 to the entry's character count: the text before the caret is
    // converted to UTF-8 and its characters are counted. With an emoji and one letter,
    // selectionEnd 3 becomes position 2.
    field_.set_position(static_cast<int>(g_utf8_strlen(
        text::fromUtf16(session_->text().text.substr(0, edit->selectionEnd)).c_str(), -1)));
    suppressFieldEvents_ = false;
    pushCellEdit();
    if (session_) {
        updateToolbarMarks();
        field_.grab_focus_without_selecting();
    }
}

void InteractiveTable::insertLinkIntoCell() {
    if (!session_ || session_->isFormula()) {
        return;
    }
    // Captured before the dialog takes the focus, and handed to applyLinkToEditingText when it is
    // answered.
    const auto selection = fieldSelection();
    const auto current =
        formulas::linkAtCellSelection(session_->text(), selection.first, selection.second);
    auto* parent = dynamic_cast<Gtk::Window*>(get_toplevel());
    // Held in a member because show_all returns at once; the dialog has to outlive this method
    // until its response arrives.
    linkDialog_ = std::make_unique<Gtk::Dialog>("Insert link", true);
    if (parent != nullptr) {
        linkDialog_->set_transient_for(*parent);
    }
    linkDialog_->add_button("Cancel", Gtk::RESPONSE_CANCEL);
    linkDialog_->add_button("Apply", Gtk::RESPONSE_OK);
    linkDialog_->set_default_response(Gtk::RESPONSE_OK);
    auto* label = Gtk::manage(new Gtk::Label("URL"));
    label->set_xalign(0);
    auto* entry = Gtk::manage(new Gtk::Entry());
    entry->set_placeholder_text("https://example.com");
    entry->set_input_purpose(Gtk::INPUT_PURPOSE_URL);
    entry->set_activates_default(true);
    // An existing link at the selection is offered for editing; otherwise the field starts empty.
    entry->set_text(current.value_or(""));
    linkDialog_->get_content_area()->set_border_width(12);
    linkDialog_->get_content_area()->pack_start(*label, false, false, 4);
    linkDialog_->get_content_area()->pack_start(*entry, false, false, 4);
    linkDialog_->signal_response().connect(
        [this, entry, selection, alive = std::weak_ptr<bool>(alive_)](int response) {
            // The weak pointer tells whether the table still exists; no member may be touched
            // before this test.
            if (alive.expired()) {
                return;
            }
            // The address is copied out now, since the entry goes away with the dialog.
            const std::string typed = response == Gtk::RESPONSE_OK ? entry->get_text().raw() : "";
            linkDialog_->hide();
            // The dialog goes after its own signal has returned.
            Glib::signal_idle().connect_once([this, alive] {
                if (!alive.expired()) {
                    linkDialog_.reset();
                }
            });
            // Without a usable address the cell's text is left alone and only the focus returns.
            const auto address = formulas::cleanedLinkAddress(typed);
            if (!address) {
                if (session_) {
                    field_.grab_focus_without_selecting();
                }
                return;
            }
            applyLinkToEditingText(*address, std::nullopt, selection);
        });
    linkDialog_->show_all();
    entry->grab_focus();
}

void InteractiveTable::insertWikiLinkIntoCell() {
    auto host = host_.lock();
    if (!session_ || session_->isFormula() || !host || !host->pickNote) {
        return;
    }
    // Cell and selection are both remembered, as the picker may answer after the user has moved
    // on.
    const auto cell = *editingCell();
    const auto selection = fieldSelection();
    host->pickNote([this, cell, selection, alive = std::weak_ptr<bool>(alive_)](
                       std::optional<formulas::NotePickerEntry> picked) {
        if (alive.expired()) {
            return;
        }
        if (!picked) {
            if (session_) {
                field_.grab_focus_without_selecting();
            }
            return;
        }
        const auto insertion =
            formulas::tableLinkInsertion(picked->title, picked->syncId, picked->id);
        // If another cell, or none, is being edited by now, the original one is reopened. Should
        // that fail, the link is dropped, because the stored selection fits only that cell.
        if (editingCell() != cell) {
            startEditingCell(cell);
            if (editingCell() != cell) {
                return;
            }
        }
        // The note's title is passed as the text to use where the selection is collapsed, so a
        // bare caret still gets a readable link.
        applyLinkToEditingText(insertion.link.value, insertion.title, selection);
    });
}

}  // namespace kestrova::thought_editor::view
