#include "features/ai/chat/widgets/ai_chat_reply_body.h"

#include <gtkmm/label.h>

namespace kestrova::ai {

std::unique_ptr<Gtk::Widget> makeReplyBody(const std::string& text,
                                           const AiChatViewCallbacks& callbacks) {
    auto label = std::make_unique<Gtk::Label>(text);
    label->set_line_wrap(true);
    label->set_line_wrap_mode(Pango::WRAP_WORD_CHAR);
    label->set_selectable(true);
    label->set_xalign(0);
    label->set_halign(Gtk::ALIGN_FILL);
    label->get_style_context()->add_class("kv-chat-body");
    // Plain text carries no markup links; a URI the label finds still goes through the panel.
    label->signal_activate_link().connect(
        [openLink = callbacks.openLink](const Glib::ustring& uri) {
            if (openLink) {
                openLink(uri);
            }
            return true;
        },
        false);
    return label;
}

}  // namespace kestrova::ai
