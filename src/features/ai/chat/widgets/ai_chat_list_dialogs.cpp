/*
 * Builds the rename dialog and two coroutines that put a question to the user and resume with the
 * answer. Enter in the name field goes through submit(), while the Rename button emits the OK
 * response directly. Both paths end in valid(), because the dialog's own response handler is
 * connected first and stops an OK whose name is refused. Each coroutine owns its dialog in its
 * frame, so the widget lives until the answer has been read.
 */
#include "features/ai/chat/widgets/ai_chat_list_dialogs.h"

#include <gtkmm/box.h>
#include <gtkmm/button.h>
#include <gtkmm/messagedialog.h>

#include <memory>

#include "core/text/whitespace.h"
#include "design/widgets/dialog_response.h"
#include "features/ai/chat/lists/ai_chat_list_text.h"

namespace kestrova::ai {

AiChatRenameDialog::AiChatRenameDialog(Gtk::Window* parent, const std::string& currentTitle) {
    set_title("Rename chat");
    set_modal(true);
    set_default_size(380, -1);
    if (parent != nullptr) {
        set_transient_for(*parent);
    }
    Gtk::Box* body = get_content_area();
    body->set_spacing(6);
    body->set_border_width(16);
    caption_.set_xalign(0);
    caption_.set_mnemonic_widget(field_);
    // GTK counts characters here, not bytes, and also cuts a longer text given to set_text, so the
    // limit is set before the title goes in.
    field_.set_max_length(static_cast<int>(kChatNameMaxLength));
    field_.set_text(currentTitle);
    // Enter is handled by the activate signal below; activating the default button as well would
    // answer twice.
    field_.set_activates_default(false);
    field_.get_accessible()->set_name("Chat name");
    field_.signal_activate().connect([this] { submit(); });
    field_.signal_changed().connect([this] { error_.hide(); });
    error_.set_xalign(0);
    error_.get_style_context()->add_class("kv-ai-chat-danger");
    // Keeps the empty error line hidden when show_all_children() runs below; valid() shows it by
    // hand.
    error_.set_no_show_all(true);
    body->pack_start(caption_, Gtk::PACK_SHRINK);
    body->pack_start(field_, Gtk::PACK_SHRINK);
    body->pack_start(error_, Gtk::PACK_SHRINK);
    add_button("Cancel", Gtk::RESPONSE_CANCEL);
    Gtk::Button* rename = add_button("Rename", Gtk::RESPONSE_OK);
    rename->get_style_context()->add_class("suggested-action");
    // Runs before anyone waiting for the answer: a blank name keeps the dialog open.
    signal_response().connect(
        [this](int response) {
            // Cancel and closing the window pass through unchecked.
            if (response == Gtk::RESPONSE_OK && !valid()) {
                g_signal_stop_emission_by_name(gobj(), "response");
            }
        },
        false);
    show_all_children();
    field_.grab_focus();
    field_.select_region(0, -1);
}

bool AiChatRenameDialog::valid() {
    if (const std::optional<std::string> problem = validateAiChatName(field_.get_text().raw())) {
        error_.set_text(*problem);
        error_.show();
        return false;
    }
    return true;
}

bool AiChatRenameDialog::submit() {
    if (!valid()) {
        return false;
    }
    response(Gtk::RESPONSE_OK);
    return true;
}

// The title is taken by value because the coroutine can outlive the caller's string.
Task<std::optional<std::string>> askAiChatName(Gtk::Window* parent, std::string currentTitle) {
    auto dialog = std::make_unique<AiChatRenameDialog>(parent, currentTitle);
    auto waiting = design::dialogResponse(dialog.get());
    const int answer = co_await std::move(waiting);
    std::optional<std::string> name;
    // Other answers leave the name empty. With OK, "  Trip plan " comes back as "Trip plan".
    if (answer == Gtk::RESPONSE_OK) {
        name = std::string(text::trim(dialog->field().get_text().raw()));
    }
    dialog->hide();
    co_return name;
}

Task<bool> confirmAiChatAction(Gtk::Window* parent, AiChatConfirmText text) {
    // Markup is off, so a title holding "<" or "&" is shown literally.
    auto dialog = std::make_unique<Gtk::MessageDialog>(text.title, false, Gtk::MESSAGE_QUESTION,
                                                       Gtk::BUTTONS_NONE, true);
    if (parent != nullptr) {
        dialog->set_transient_for(*parent);
    }
    dialog->set_secondary_text(text.message);
    dialog->add_button("Cancel", Gtk::RESPONSE_CANCEL);
    Gtk::Button* yes = dialog->add_button(text.confirmLabel, Gtk::RESPONSE_ACCEPT);
    yes->get_style_context()->add_class("destructive-action");
    auto waiting = design::dialogResponse(dialog.get());
    const int answer = co_await std::move(waiting);
    dialog->hide();
    co_return answer == Gtk::RESPONSE_ACCEPT;
}

}  // namespace kestrova::ai
