// The page's header row (the note's place, the history, export and full-screen buttons, the
// failure badge) and the title block above the text: the title field, its links and the row of
// pills under it.
#include <glibmm/main.h>

#include "core/text/utf.h"
#include "features/thought_editor/view/ui/thought_editor_page.h"

namespace kestrova::thought_editor::view {
namespace {

// A character offset of the entry as a UTF-16 offset of its text.
long utf16Offset(const std::string& text, int chars) {
    const char* start = text.c_str();
    const char* at = g_utf8_offset_to_pointer(start, std::max(chars, 0));
    const auto bytes = std::min<std::size_t>(static_cast<std::size_t>(at - start), text.size());
    return static_cast<long>(text::utf8ToUtf16Offset(text, bytes));
}

}  // namespace

void ThoughtEditorPage::buildTitleField() {
    title_.set_placeholder_text("Title");
    title_.signal_changed().connect([this] { onTitleChanged(); });
    title_.signal_focus_in_event().connect([this](GdkEventFocus*) {
        state_->setTitleFocused(true);
        return false;
    });
    title_.signal_focus_out_event().connect([this](GdkEventFocus*) {
        state_->setTitleFocused(false);
        return false;
    });
    title_.signal_key_press_event().connect([this](GdkEventKey* e) { return onKeyPress(e); },
                                            false);
    // The title's Enter continues in the document.
    title_.signal_activate().connect([this] {
        if (view_) {
            view_->grab_focus();
        }
    });
}

void ThoughtEditorPage::buildHeader() {
    cloudBar_ = std::make_unique<CloudChangeBar>(*state_);
    buildChrome();
    header_.pack_start(leave_, false, false);
    header_.pack_start(crumbBox_, false, false);
    for (auto* button : {&back_, &forward_}) {
        button->set_no_show_all(true);
        header_.pack_start(*button, false, false);
    }
    back_.setOnPressed([this] { navigateBack(); });
    forward_.setOnPressed([this] { navigateForward(); });
    // Beside the folder, the status screens name themselves where the title stood.
    statusTitle_.set_xalign(0);
    statusTitle_.set_ellipsize(Pango::ELLIPSIZE_END);
    statusTitle_.get_style_context()->add_class("kv-status-title");
    statusTitle_.set_no_show_all(true);
    header_.pack_start(statusTitle_, true, true);
    failureBadge_ = std::make_unique<SaveFailureBadge>([this] { state_->retryFailedWrite(); });
    undo_.setOnPressed([this] { stepHistory(false); });
    redo_.setOnPressed([this] { stepHistory(true); });
    header_.pack_end(actions_, false, false);
    // An embedded editor can open its note as the routed, full-size editor.
    if (options_.embedded && options_.openFullScreen) {
        fullScreen_.setOnPressed([this] {
            if (actionsMenu_ && actionsMenu_->menuShown()) {
                actionsMenu_->toggle();
            }
            if (state_->activeThoughtId() > 0) {
                options_.openFullScreen(state_->activeThoughtId());
            }
        });
        header_.pack_end(fullScreen_, false, false);
    }

    if (options_.mediaHost) {
        media_ = options_.mediaHost(*state_);
    }
    if (media_ && media_->exportPdf) {
        export_.setOnPressed([this] { media_->exportPdf(*this, title_.get_text()); });
        header_.pack_end(export_, false, false);
    }
    header_.pack_end(redo_, false, false);
    header_.pack_end(undo_, false, false);
    header_.pack_end(linkNote_, false, false);
    header_.pack_end(*failureBadge_, false, false);
    header_.pack_end(*cloudBar_, false, false);
    header_.set_margin_start(8);
    header_.set_margin_end(8);
    // In a narrow pane the header gives up its shortcuts (each is also a key or in the note's
    // menu), so the page never asks for more than the pane has. The note's place goes last: it
    // is said nowhere else, and its label is cut short before it has to go.
    header_.setOptional(export_, 2);
    header_.setOptional(linkNote_, 3);
    header_.setOptional(redo_, 4);
    header_.setOptional(undo_, 5);
    header_.setOptional(forward_, 6);
    header_.setOptional(back_, 7);
    header_.setOptional(fullScreen_, 8);
    header_.setOptional(crumbBox_, 9);
    pack_start(header_, false, false);
}

void ThoughtEditorPage::buildTitleBlock() {
    // The title block: 22 above the title, 8 below the block.
    title_.set_margin_top(22 - 6);
    titleLinks_.set_margin_top(6);
    titleLinks_.set_no_show_all(true);
    titleBlock_.pack_start(title_, false, false);
    titleBlock_.pack_start(titleLinks_, false, false);
    titleBlock_.set_margin_bottom(8);
    titleBlock_.show_all();
    // The pills and chips scroll with the title they belong to, under it.
    pillsRow_.set_margin_top(14);
    pillsRow_.set_no_show_all(true);
    insightChipSlot_.set_no_show_all(true);
    insightChipSlot_.set_halign(Gtk::ALIGN_START);
    pillsRow_.pack_start(insightChipSlot_, false, false);
    titleBlock_.pack_start(pillsRow_, false, false);
    pillsFollow_.push_back(insightChipSlot_.signal_show().connect([this] { showPillsRow(); }));
    pillsFollow_.push_back(insightChipSlot_.signal_hide().connect([this] { showPillsRow(); }));
}

void ThoughtEditorPage::buildScheduleChips() {
    if (options_.taskMetadata == nullptr) {
        return;
    }
    ScheduleChipsHost chips;
    chips.tasks = options_.taskMetadata;
    chips.actions = actionsHost_;
    chips.note = [this]() -> const db::Thought* {
        const auto& row = state_->currentThought();
        return row ? &*row : nullptr;
    };
    chips.sensitiveFolders = options_.sensitiveFolders;
    chips.askEdit = options_.askDateEdit;
    chips.pickDateTime = options_.pickDateTime;
    chips.confirmRestore = options_.confirmRestore;
    chips.editReminder = options_.editReminder;
    chips_ = std::make_unique<ScheduleChipsRow>(std::move(chips));
    pillsRow_.pack_start(*chips_, false, false);
    pillsFollow_.push_back(chips_->signal_show().connect([this] { showPillsRow(); }));
    pillsFollow_.push_back(chips_->signal_hide().connect([this] { showPillsRow(); }));
    showPillsRow();
}

void ThoughtEditorPage::showPillsRow() {
    pillsRow_.set_visible(insightChipSlot_.get_visible() || (chips_ && chips_->get_visible()));
}

void ThoughtEditorPage::showTitleFromState() {
    const std::string& text = state_->title().text();
    if (title_.get_text() == text) {
        return;
    }
    settingTitle_ = true;
    title_.set_text(text);
    settingTitle_ = false;
}

void ThoughtEditorPage::onTitleChanged() {
    showTitleLinks();
    if (settingTitle_) {
        return;
    }
    // The indicator follows the title field even before the state counts it as an edit.
    Glib::signal_idle().connect_once([this, alive = alive_] {
        if (*alive) {
            showSaveState();
        }
    });
    const std::string text = title_.get_text();
    int start = 0;
    int end = 0;
    if (!title_.get_selection_bounds(start, end)) {
        start = end = title_.get_position();
    }
    state_->titleFieldChanged(text,
                              TextSelection{utf16Offset(text, start), utf16Offset(text, end)});
}

}  // namespace kestrova::thought_editor::view
