#include "features/ai/chat/widgets/ai_relay_info_dialog.h"

#include <glibmm/main.h>
#include <gtkmm/image.h>
#include <gtkmm/scrolledwindow.h>

#include <algorithm>
#include <memory>

#include "features/ai/chat/services/ai_relay_info.h"

namespace kestrova::ai {

AiRelayInfoView::AiRelayInfoView(bool cloudAiOn, bool ownServer)
    : Gtk::Box(Gtk::ORIENTATION_VERTICAL, 12) {
    set_border_width(16);
    auto* header = Gtk::make_managed<Gtk::Box>(Gtk::ORIENTATION_HORIZONTAL, 10);
    header->pack_start(
        *Gtk::make_managed<Gtk::Image>("dialog-information-symbolic", Gtk::ICON_SIZE_DND),
        Gtk::PACK_SHRINK);
    auto* title = Gtk::make_managed<Gtk::Label>(kAiRelayInfoTitle);
    title->get_style_context()->add_class("title-2");
    title->set_xalign(0);
    header->pack_start(*title, Gtk::PACK_EXPAND_WIDGET);

    std::string body;
    for (const auto& paragraph : aiRelayInfoParagraphs(cloudAiOn, ownServer)) {
        body += (body.empty() ? "" : "\n\n") + paragraph;
    }
    text_.set_text(body);
    text_.set_line_wrap(true);
    text_.set_xalign(0);
    text_.set_yalign(0);
    text_.set_max_width_chars(72);
    auto* scroller = Gtk::make_managed<Gtk::ScrolledWindow>();
    scroller->set_policy(Gtk::POLICY_NEVER, Gtk::POLICY_AUTOMATIC);
    scroller->set_propagate_natural_height(true);
    scroller->set_max_content_height(420);
    scroller->add(text_);

    pack_start(*header, Gtk::PACK_SHRINK);
    pack_start(*scroller, Gtk::PACK_EXPAND_WIDGET);
    show_all_children();
}

Gtk::Dialog& showAiRelayInfo(Gtk::Window& parent, bool cloudAiOn, bool ownServer) {
    auto holder = std::make_shared<std::unique_ptr<Gtk::Dialog>>(
        std::make_unique<Gtk::Dialog>(kAiRelayInfoTitle, parent, true));
    Gtk::Dialog& dialog = **holder;
    // 620 at most, and never wider than the window it covers.
    const int width = std::min(620, std::max(280, parent.get_allocated_width() - 32));
    dialog.set_default_size(width, -1);
    dialog.get_content_area()->pack_start(*Gtk::make_managed<AiRelayInfoView>(cloudAiOn, ownServer),
                                          Gtk::PACK_EXPAND_WIDGET);
    dialog.add_button("Close", Gtk::RESPONSE_CLOSE);
    // The dialog owns the slot that holds it: it goes after the response has been handled.
    dialog.signal_response().connect([holder](int) {
        (*holder)->hide();
        Glib::signal_idle().connect_once([holder] { holder->reset(); });
    });
    dialog.show_all();
    return dialog;
}

}  // namespace kestrova::ai
