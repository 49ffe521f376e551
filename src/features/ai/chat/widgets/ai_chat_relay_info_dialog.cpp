/*
 * Builds a modal dialog from a header, one scrolling text and a button, and wraps it in a
 * coroutine for a single showing. The constructor joins the paragraphs selected by the two flags
 * into one label. showAiRelayInfo() keeps the dialog in its own coroutine frame, so it outlives
 * the wait and is destroyed when the coroutine ends.
 */
#include "features/ai/chat/widgets/ai_chat_relay_info_dialog.h"

#include <gtkmm/box.h>
#include <gtkmm/image.h>
#include <gtkmm/label.h>
#include <gtkmm/scrolledwindow.h>

#include <algorithm>
#include <memory>

#include "design/widgets/dialog_response.h"
#include "features/ai/chat/lists/ai_chat_list_text.h"

namespace kestrova::ai {

AiChatRelayInfoDialog::AiChatRelayInfoDialog(Gtk::Window* parent, bool cloudAiOn, bool ownServer) {
    set_title(kAiRelayInfoTitle);
    set_modal(true);
    int width = 620;
    if (parent != nullptr) {
        set_transient_for(*parent);
        int w = 0;
        int h = 0;
        parent->get_size(w, h);
        // Takes the parent's width less 32, held between 300 and 620: a parent 500 wide gives 468,
        // one 320 wide gives 300, one 1000 wide gives 620.
        width = std::min(620, std::max(300, w - 32));
    }
    set_default_size(width, 380);
    Gtk::Box* body = get_content_area();
    body->set_spacing(12);
    body->set_border_width(16);
    auto* header = Gtk::manage(new Gtk::Box(Gtk::ORIENTATION_HORIZONTAL, 8));
    auto* icon = Gtk::manage(new Gtk::Image());
    icon->set_from_icon_name("dialog-information-symbolic", Gtk::ICON_SIZE_LARGE_TOOLBAR);
    auto* title = Gtk::manage(new Gtk::Label(kAiRelayInfoTitle));
    title->get_style_context()->add_class("kv-dialog-title");
    header->pack_start(*icon, Gtk::PACK_SHRINK);
    header->pack_start(*title, Gtk::PACK_SHRINK);
    body->pack_start(*header, Gtk::PACK_SHRINK);
    std::string text;
    // The blank line goes before each paragraph except the first.
    for (const std::string& paragraph : aiRelayInfoParagraphs(cloudAiOn, ownServer)) {
        text += (text.empty() ? "" : "\n\n") + paragraph;
    }
    auto* label = Gtk::manage(new Gtk::Label(text));
    label->set_line_wrap(true);
    label->set_xalign(0);
    label->set_yalign(0);
    label->set_selectable(true);
    auto* scroll = Gtk::manage(new Gtk::ScrolledWindow());
    // With no sideways scrolling the label has to wrap, and long text scrolls down instead.
    scroll->set_policy(Gtk::POLICY_NEVER, Gtk::POLICY_AUTOMATIC);
    scroll->set_vexpand(true);
    scroll->add(*label);
    body->pack_start(*scroll, Gtk::PACK_EXPAND_WIDGET);
    add_button("Close", Gtk::RESPONSE_CLOSE);
    show_all_children();
}

Task<void> showAiRelayInfo(Gtk::Window* parent, bool cloudAiOn, bool ownServer) {
    auto dialog = std::make_unique<AiChatRelayInfoDialog>(parent, cloudAiOn, ownServer);
    auto waiting = design::dialogResponse(dialog.get());
    co_await std::move(waiting);
    dialog->hide();
}

}  // namespace kestrova::ai
