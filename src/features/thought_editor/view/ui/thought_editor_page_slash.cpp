// The page's slash menu: the "/" trigger at the caret, its keys and the commands it runs, and the
// caret popups (slash menu, "[[" panel, selection toolbar) that follow the caret.
#include <gdk/gdkkeysyms.h>
#include <glibmm/main.h>

#include "document/block_edit_requests.h"
#include "document/format_commands.h"
#include "document/formulas/table_model.h"
#include "features/thought_editor/view/ui/interactive_table.h"
#include "features/thought_editor/view/ui/thought_editor_page.h"

namespace kestrova::thought_editor::view {

bool ThoughtEditorPage::onSlashKey(GdkEventKey* event) {
    if (!slashMenu_ || !slashMenu_->isShown()) {
        return false;
    }
    const bool plain = (event->state & (GDK_CONTROL_MASK | GDK_SHIFT_MASK | GDK_MOD1_MASK |
                                        GDK_SUPER_MASK | GDK_META_MASK)) == 0;
    if (!plain) {
        return false;
    }
    switch (event->keyval) {
        case GDK_KEY_Down:
            slashMenu_->moveHighlight(+1);
            return true;
        case GDK_KEY_Up:
            slashMenu_->moveHighlight(-1);
            return true;
        case GDK_KEY_Return:
        case GDK_KEY_KP_Enter:
            slashMenu_->confirm();  // no line break
            return true;
        case GDK_KEY_Escape:
            slashMenu_->hide();
            return true;
        default:
            return false;
    }
}

void ThoughtEditorPage::scheduleSlashMenuUpdate() {
    if (slashUpdate_.connected()) {
        return;
    }
    slashUpdate_ = Glib::signal_idle().connect([this] {
        updateCaretPopups();
        return false;
    });
}

void ThoughtEditorPage::updateCaretPopups() {
    const bool popupWas =
        (slashMenu_ && slashMenu_->isShown()) || (wikiPanel_ && wikiPanel_->isShown());
    updateSlashMenu();
    if (selectionToolbar_ && !(drag_ && drag_->dragging())) {
        selectionToolbar_->update();
    }
    if (wikiPanel_) {
        wikiPanel_->check();
    }
    // The calculator's offer gives way to a caret popup and comes back when it closes.
    const bool popupNow =
        (slashMenu_ && slashMenu_->isShown()) || (wikiPanel_ && wikiPanel_->isShown());
    if (view_ && (popupWas || popupNow)) {
        view_->refreshCalculator();
    }
}

void ThoughtEditorPage::updateSlashMenu() {
    slashUpdate_.disconnect();
    if (!slashMenu_ || !view_) {
        return;
    }
    const auto trigger = view_->is_focus()
                             ? detectSlashTrigger(state_->document(), state_->editor().selection())
                             : std::nullopt;
    auto matches = trigger ? filterSlashCommands(trigger->query, slashCommands())
                           : std::vector<const SlashCommand*>{};
    // Pictures and files need the media host's picker.
    std::erase_if(matches, [this](const SlashCommand* c) {
        return !media_ && (c->action == SlashAction::image || c->action == SlashAction::file);
    });
    if (!trigger || matches.empty()) {
        slashMenu_->hide();
        return;
    }
    slashMenu_->show(*trigger, std::move(matches));
}

void ThoughtEditorPage::applySlashCommand(const SlashCommand& command) {
    if (!slashMenu_ || !view_) {
        return;
    }
    const auto trigger = slashMenu_->trigger();
    const auto selection = state_->editor().selection();
    if (!trigger || !selection) {
        return;
    }
    if (selection->extent.nodeId != trigger->nodeId || selection->extent.offset < trigger->start) {
        slashMenu_->hide();
        return;
    }
    // The typed "/" and query go in one batch, then the command runs.
    auto select = std::make_shared<ChangeSelectionRequest>();
    select->selection = DocumentSelection{{trigger->nodeId, trigger->start}, selection->extent};
    view_->submit({select, std::make_shared<DeleteSelectionRequest>()});
    slashMenu_->hide();
    runSlashCommand(command);
    scheduleSlashMenuUpdate();
}

void ThoughtEditorPage::runSlashCommand(const SlashCommand& command) {
    Editor& editor = state_->editor();
    switch (command.action) {
        case SlashAction::heading:
            applyFormatCommand(editor, FormatCommand::heading(command.level));
            break;
        case SlashAction::blockquote:
            applyFormatCommand(editor, FormatCommand::of(FormatCommand::Kind::ToggleBlockquote));
            break;
        case SlashAction::codeBlock:
            applyFormatCommand(editor, FormatCommand::of(FormatCommand::Kind::ToggleCodeBlock));
            break;
        case SlashAction::checkbox:
            applyFormatCommand(editor, FormatCommand::of(FormatCommand::Kind::ToggleTask));
            break;
        case SlashAction::divider:
            applyFormatCommand(editor, FormatCommand::of(FormatCommand::Kind::InsertDivider));
            break;
        case SlashAction::wikiLink: {
            auto type = std::make_shared<InsertPlainTextAtCaretRequest>();
            type->text = "[[";
            view_->submit({type});
            break;
        }
        case SlashAction::table: {
            // Three columns under a header row ("Column 1"…), two data rows.
            auto table = formulas::createTableNode(3, 2);
            // In place of the paragraph the "/table" was typed into when that is empty now, and
            // typing goes on in the first cell.
            auto insert = std::make_shared<InsertBlockAtCaretRequest>();
            insert->block = table;
            if (view_->submit({insert})) {
                editFirstCell(table->id);
            }
            break;
        }
        case SlashAction::image:
        case SlashAction::file:
            if (media_ && media_->pickAndInsert) {
                media_->pickAndInsert(*this, command.action == SlashAction::image);
            }
            break;
    }
}

void ThoughtEditorPage::editFirstCell(const std::string& tableId) {
    if (!view_) {
        return;
    }
    auto* table = dynamic_cast<InteractiveTable*>(view_->binding().embedOf(tableId));
    if (table == nullptr) {
        return;
    }
    // The header's "Column 1" comes selected: typing names the column.
    table->startEditingCell({0, 0});
    // Its place is known once the new line is laid out.
    Glib::signal_idle().connect_once([this, alive = alive_] {
        if (*alive && view_) {
            view_->revealCaret();
        }
    });
}

}  // namespace kestrova::thought_editor::view
