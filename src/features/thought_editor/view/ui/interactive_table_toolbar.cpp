// The cell toolbar of the interactive table: neighbour cells, the formula switch, the cell
// style menu, bold, italic, strikethrough and alignment of the edited cell; and the strips
// that add a row at the bottom or a column at the right.

#include <gtkmm/menu.h>
#include <gtkmm/menubutton.h>
#include <gtkmm/menuitem.h>
#include <gtkmm/togglebutton.h>

#include <algorithm>

#include "core/text/utf.h"
#include "features/thought_editor/logic/formulas/table_editor_operations.h"
#include "features/thought_editor/view/ui/calculator_bar.h"
#include "features/thought_editor/view/ui/interactive_table.h"

namespace kestrova::thought_editor::view {

using formulas::TableCellAlignment;
using formulas::TableMoveDirection;

namespace {
Gtk::Button* toolButton(Gtk::Box& box, const char* icon, const char* tooltip, bool toggle = false) {
    Gtk::Button* button =
        toggle ? Gtk::manage(new Gtk::ToggleButton()) : Gtk::manage(new Gtk::Button());
    button->set_image_from_icon_name(icon, Gtk::ICON_SIZE_SMALL_TOOLBAR);
    button->set_relief(Gtk::RELIEF_NONE);
    button->set_tooltip_text(tooltip);
    button->set_can_focus(false);
    box.pack_start(*button, false, false);
    return button;
}
}  // namespace

void InteractiveTable::buildToolbar() {
    toolbar_ = Gtk::manage(new Gtk::Box(Gtk::ORIENTATION_HORIZONTAL, 0));
    toolbar_->get_style_context()->add_class("kv-card");
    toolbar_->get_style_context()->add_class("kv-table-toolbar");
    toolbar_->set_no_show_all(true);
    previous_ = toolButton(*toolbar_, "go-previous-symbolic", "Previous cell");
    previous_->signal_clicked().connect([this] { moveEditing(TableMoveDirection::left, true); });
    auto* next = toolButton(*toolbar_, "go-next-symbolic", "Next cell");
    next->signal_clicked().connect([this] {
        if (!moveEditing(TableMoveDirection::right, true)) {
            appendRowAndEditFirstCell();
        }
    });
    formula_ = dynamic_cast<Gtk::ToggleButton*>(
        toolButton(*toolbar_, "accessories-calculator-symbolic", "Use as formula", true));
    formula_->signal_clicked().connect([this] {
        if (!updatingToolbar_) {
            toggleEditingFormula();
        }
    });
    style_ = Gtk::manage(new Gtk::MenuButton());
    style_->set_relief(Gtk::RELIEF_NONE);
    style_->set_tooltip_text("Cell style");
    style_->set_can_focus(false);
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
    const std::pair<const char*, Attribution> styles[] = {
        {"format-text-bold-symbolic", Attribution::bold()},
        {"format-text-italic-symbolic", Attribution::italics()},
        {"format-text-strikethrough-symbolic", Attribution::strikethrough()}};
    const char* styleTips[] = {"Bold", "Italic", "Strikethrough"};
    for (std::size_t i = 0; i < 3; ++i) {
        auto* b = toolButton(*toolbar_, styles[i].first, styleTips[i]);
        b->signal_clicked().connect([this, a = styles[i].second] { toggleEditingAttribution(a); });
    }
    const std::tuple<const char*, const char*, TableCellAlignment> aligns[] = {
        {"format-justify-left-symbolic", "Align left", TableCellAlignment::left},
        {"format-justify-center-symbolic", "Align center", TableCellAlignment::center},
        {"format-justify-right-symbolic", "Align right", TableCellAlignment::right}};
    for (const auto& [icon, tip, alignment] : aligns) {
        auto* b = toolButton(*toolbar_, icon, tip);
        b->signal_clicked().connect([this, a = alignment] { setEditingAlignment(a); });
    }
    put(*toolbar_, 0, 0);
}

std::string InteractiveTable::toolbarStyleLabel() const {
    return styleLabel_->get_text();
}

void InteractiveTable::updateToolbar() {
    if (!session_) {
        toolbar_->hide();
        return;
    }
    updatingToolbar_ = true;
    previous_->set_sensitive(formulas::neighbourCell(*editingCell(), TableMoveDirection::left, true,
                                                     rowCount(), columnCount())
                                 .has_value());
    formula_->set_sensitive(formulas::tableSupportsFormulaSchema(*block_));
    formula_->set_active(session_->isFormula());
    formula_->set_tooltip_text(session_->isFormula() ? "Treat as text" : "Use as formula");
    styleLabel_->set_text(formulas::tableCellStyleLabel(session_->blockType()));
    updatingToolbar_ = false;
    for (auto* child : toolbar_->get_children()) {
        child->show_all();
    }
    toolbar_->show();
    int minimum = 0;
    int natural = 0;
    toolbar_->get_preferred_width(minimum, natural);
    const int x = std::max(0, static_cast<int>((get_allocated_width() + 28 - natural) / 2));
    move(*toolbar_, x, 0);
}

void InteractiveTable::setEditingBlockType(const std::string& blockType) {
    if (!session_) {
        return;
    }
    session_->setBlockType(blockType);
    pushCellEdit();
    updateToolbar();
    if (session_) {
        field_.grab_focus();
    }
}

void InteractiveTable::toggleEditingAttribution(const Attribution& attribution) {
    int start = 0;
    int end = 0;
    if (!session_ || !field_.get_selection_bounds(start, end) || start == end) {
        return;  // a caret: the entry has no styles for the next characters
    }
    const std::string raw = field_.get_text().raw();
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
    if (throughout) {
        text.removeAttribution(attribution, from, to);
    } else {
        text.addAttribution(attribution, from, to);
    }
    session_->setText(std::move(text), session_->caret());
    pushCellEdit();
    if (session_) {
        field_.grab_focus();
    }
}

void InteractiveTable::setEditingAlignment(TableCellAlignment alignment) {
    auto host = host_.lock();
    const auto cell = editingCell();
    if (!cell || !host || !host->operations) {
        return;
    }
    host->operations->setRangeAlignment(
        block_->id, formulas::TableCellRange::cell(cell->row, cell->column), alignment);
    if (session_) {
        field_.set_alignment(alignment == TableCellAlignment::center  ? 0.5f
                             : alignment == TableCellAlignment::right ? 1.0f
                                                                      : 0.0f);
        field_.grab_focus();
    }
}

void InteractiveTable::toggleEditingFormula() {
    if (!session_ || !formulas::tableSupportsFormulaSchema(*block_)) {
        return;
    }
    if (session_->isFormula()) {
        session_->setFormulaMode(false);
    } else {
        if (!formulas::beginsWithEquals(session_->text())) {
            AttributedText text = session_->text().inserted(
                0, formulas::textWithWholeTextAttributions(session_->text(), u"="));
            const auto length = text.length();
            session_->setText(std::move(text), length);
            suppressFieldEvents_ = true;
            field_.set_text(session_->text().toUtf8());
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
        field_.grab_focus();
    }
}

}  // namespace kestrova::thought_editor::view
