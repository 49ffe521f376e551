/*
 * Shows one notice at a time in a sliding revealer, with an optional action button. present()
 * fills the widgets and starts the timer, and the timer and the button both end in dismiss(),
 * which also forgets the stored action.
 */
#include "features/ai/chat/widgets/ai_chat_list_toast.h"

namespace kestrova::ai {

// A null timer source selects the main loop's.
AiChatListToast::AiChatListToast(std::shared_ptr<TimerSource> timers)
    : timers_(timers ? std::move(timers) : mainLoopTimerSource()) {
    set_transition_type(Gtk::REVEALER_TRANSITION_TYPE_SLIDE_DOWN);
    set_transition_duration(180);
    // Below the panel's top bar, where the app's own notices of these actions appear.
    set_valign(Gtk::ALIGN_START);
    set_halign(Gtk::ALIGN_CENTER);
    box_.get_style_context()->add_class("kv-ai-chat-toast");
    label_.set_line_wrap(true);
    label_.set_xalign(0);
    action_.set_relief(Gtk::RELIEF_NONE);
    action_.set_no_show_all(true);
    action_.signal_clicked().connect([this] {
        // The action is moved out first because dismiss() clears onAction_. It runs last, so a
        // notice that it presents itself is not dismissed again.
        std::function<void()> run = std::move(onAction_);
        dismiss();
        if (run) {
            run();
        }
    });
    box_.pack_start(icon_, Gtk::PACK_SHRINK);
    box_.pack_start(label_, Gtk::PACK_EXPAND_WIDGET);
    box_.pack_end(action_, Gtk::PACK_SHRINK);
    add(box_);
    show_all_children();
    set_reveal_child(false);
}

void AiChatListToast::present(AiChatListNotice notice) {
    label_.set_text(notice.message);
    icon_.set_from_icon_name(notice.icon.empty() ? "dialog-information-symbolic" : notice.icon,
                             Gtk::ICON_SIZE_MENU);
    auto style = box_.get_style_context();
    if (notice.isError) {
        style->add_class("kv-ai-chat-toast-error");
    } else {
        style->remove_class("kv-ai-chat-toast-error");
    }
    onAction_ = notice.onAction;
    // The button needs both a label and a callback; with either one missing it stays hidden.
    if (notice.actionLabel && notice.onAction) {
        action_.set_label(*notice.actionLabel);
        action_.show();
    } else {
        action_.hide();
    }
    set_reveal_child(true);
    timer_.start(timers_->oneShot(notice.duration, [this] {
        // This timer has already fired, so its slot is emptied before dismiss() cancels what the
        // slot holds.
        timer_.clear();
        dismiss();
    }));
}

// The text stays in place while the revealer slides shut, but presented() turns false at once.
void AiChatListToast::dismiss() {
    timer_.cancel();
    onAction_ = nullptr;
    action_.hide();
    set_reveal_child(false);
}

}  // namespace kestrova::ai
