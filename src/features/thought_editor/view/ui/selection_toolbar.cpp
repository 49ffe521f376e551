/*
 * Keeps a popover of formatting buttons beside the selected text of a document view. update()
 * hides the popover when the selection does not qualify, and otherwise rebuilds the buttons and
 * points the popover at the selection. A click goes to run(), which applies a command to the
 * view's editor and then schedules another update() on the idle loop, so the buttons' active marks
 * follow the new formatting. The link action differs in that its address comes back through a
 * callback before anything is applied.
 */
#include "features/thought_editor/view/ui/selection_toolbar.h"

#include <glibmm/main.h>
#include <gtkmm/separator.h>

#include "core/text/whitespace.h"
#include "document/format_commands.h"

namespace kestrova::thought_editor::view {
namespace {

const char* iconOf(SelectionToolbarAction action) {
    switch (action) {
        case SelectionToolbarAction::bold:
            return "format-text-bold-symbolic";
        case SelectionToolbarAction::italic:
            return "format-text-italic-symbolic";
        case SelectionToolbarAction::strikethrough:
            return "format-text-strikethrough-symbolic";
        case SelectionToolbarAction::bulletedList:
            return "view-list-bullet-symbolic";
        case SelectionToolbarAction::numberedList:
            return "view-list-ordered-symbolic";
        case SelectionToolbarAction::task:
            return "object-select-symbolic";
        case SelectionToolbarAction::blockquote:
            return "format-indent-more-symbolic";
        case SelectionToolbarAction::codeBlock:
            return "utilities-terminal-symbolic";
        case SelectionToolbarAction::link:
            return "insert-link-symbolic";
    }
    return "image-missing-symbolic";
}

}  // namespace

SelectionToolbar::SelectionToolbar(DocumentView& view,
                                   std::function<void(std::function<void(std::string)>)> askLink)
    : view_(view), askLink_(std::move(askLink)) {
    popover_.set_relative_to(view_);
    // A modal popover would take the input focus from the view, and update() hides the toolbar
    // when the view is not focused. The buttons are kept from taking focus for the same reason.
    popover_.set_modal(false);
    popover_.set_position(Gtk::POS_TOP);
    popover_.set_can_focus(false);
    popover_.get_style_context()->add_class("kv-selection-toolbar");
    row_.set_margin_start(6);
    row_.set_margin_end(6);
    row_.set_margin_top(4);
    row_.set_margin_bottom(4);
    popover_.add(row_);
}

SelectionToolbar::~SelectionToolbar() {
    *alive_ = false;
    popover_.hide();
}

void SelectionToolbar::hide() {
    popover_.hide();
}

void SelectionToolbar::update() {
    const auto& selection = view_.editor().selection();
    // The selection is optional and is dereferenced only after showsSelectionToolbar has accepted
    // it. suppressed_ may be unset, in which case it does not hold the toolbar back.
    if (!view_.is_focus() || !showsSelectionToolbar(view_.editor().document(), selection) ||
        (suppressed_ && suppressed_())) {
        hide();
        return;
    }
    const auto rects = view_.selectionRects(*selection);
    if (rects.empty()) {
        hide();
        return;
    }
    // Bounds of all the rectangles: one at x 120, y 40, 200 wide and 20 high, and one at x 10, y
    // 60, 80 wide and 20 high, give left 10, right 320, top 40 and bottom 80, so the popover
    // points at a 310 by 40 area. right and bottom can start at the first corner because the loop
    // visits that rectangle too.
    double left = rects.front().x;
    double right = left;
    double top = rects.front().y;
    double bottom = top;
    for (const auto& r : rects) {
        left = std::min(left, r.x);
        right = std::max(right, r.x + r.width);
        top = std::min(top, r.y);
        bottom = std::max(bottom, r.y + r.height);
    }
    for (auto* child : row_.get_children()) {
        row_.remove(*child);  // managed: removing the last reference frees it
    }
    // Holds raw pointers to the widgets just removed, so it is emptied before the rebuild.
    buttons_.clear();
    for (const auto& button : selectionToolbarButtons(view_.editor().document(), *selection)) {
        if (button.dividerBefore) {
            auto* divider = Gtk::manage(new Gtk::Separator(Gtk::ORIENTATION_VERTICAL));
            divider->set_margin_start(2);
            divider->set_margin_end(2);
            row_.pack_start(*divider, false, false);
        }
        auto* widget = Gtk::manage(new Gtk::Button());
        widget->set_image_from_icon_name(iconOf(button.action), Gtk::ICON_SIZE_BUTTON);
        widget->set_relief(Gtk::RELIEF_NONE);
        widget->set_focus_on_click(false);
        widget->set_can_focus(false);
        widget->set_tooltip_text(button.tooltip);
        widget->get_accessible()->set_name(button.tooltip);
        if (button.active) {
            widget->get_style_context()->add_class("kv-active");
        }
        // The action is copied, since button belongs to a list that ends with the loop.
        widget->signal_clicked().connect([this, action = button.action] { run(action); });
        row_.pack_start(*widget, false, false);
        buttons_.emplace_back(button, widget);
    }
    row_.show_all();
    // The whole selection: where there is no room above it, the toolbar goes below it, never
    // over the selected text.
    Gdk::Rectangle at(static_cast<int>(left), static_cast<int>(top),
                      std::max(1, static_cast<int>(right - left)),
                      std::max(1, static_cast<int>(bottom - top)));
    // The rectangle is taken in the coordinates of view_, the widget given to set_relative_to.
    popover_.set_pointing_to(at);
    popover_.show();
}

void SelectionToolbar::run(SelectionToolbarAction action) {
    Editor& editor = view_.editor();
    using A = SelectionToolbarAction;
    switch (action) {
        case A::bold:
            applyFormatCommand(editor, FormatCommand::inlineStyle(Attribution::bold()));
            break;
        case A::italic:
            applyFormatCommand(editor, FormatCommand::inlineStyle(Attribution::italics()));
            break;
        case A::strikethrough:
            applyFormatCommand(editor, FormatCommand::inlineStyle(Attribution::strikethrough()));
            break;
        case A::bulletedList:
            applyFormatCommand(editor, FormatCommand::list(false));
            break;
        case A::numberedList:
            applyFormatCommand(editor, FormatCommand::list(true));
            break;
        case A::task:
            applyFormatCommand(editor, FormatCommand::of(FormatCommand::Kind::ToggleTask));
            break;
        case A::blockquote:
            applyFormatCommand(editor, FormatCommand::of(FormatCommand::Kind::ToggleBlockquote));
            break;
        case A::codeBlock:
            applyFormatCommand(editor, FormatCommand::of(FormatCommand::Kind::ToggleCodeBlock));
            break;
        case A::link: {
            const auto selection = editor.selection();
            if (!selection || selection->isCollapsed() || !askLink_) {
                break;
            }
            askLink_([this, selection = *selection](std::string typed) {
                // The answer is taken as typed: no scheme is added here.
                const std::string address(text::trim(typed));
                // The answer can come much later. It is applied only if the selection is still the
                // one the link was asked for, and an answer of nothing but blanks counts as no
                // address.
                if (address.empty() || !(view_.editor().selection() == selection)) {
                    return;
                }
                auto link = std::make_shared<AddAttributionsRequest>();
                link->range = selection;
                link->attributions = {Attribution::link(address)};
                view_.submit({link});
            });
            break;
        }
    }
    // Not from inside the clicked button's own signal: the update rebuilds the buttons.
    Glib::signal_idle().connect_once([this, alive = alive_] {
        // The toolbar can be destroyed before the idle runs. alive is the slot's own copy of the
        // shared flag, so it can be read even then.
        if (*alive) {
            update();
        }
    });
}

}  // namespace kestrova::thought_editor::view
