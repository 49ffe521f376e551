#include "features/ai/chat/widgets/ai_notice_close_button.h"

#include <gtkmm/image.h>

namespace kestrova::ai {

AiNoticeCloseButton::AiNoticeCloseButton(std::function<void()> onTap) {
    set_relief(Gtk::RELIEF_NONE);
    set_size_request(24, 24);
    set_valign(Gtk::ALIGN_CENTER);
    get_style_context()->add_class("kv-chat-notice-close");
    auto* icon = Gtk::make_managed<Gtk::Image>();
    icon->set_from_icon_name("window-close-symbolic", Gtk::ICON_SIZE_MENU);
    icon->set_pixel_size(15);
    add(*icon);
    icon->show();
    set_tooltip_text("Dismiss");
    get_accessible()->set_name("Dismiss");
    signal_clicked().connect([onTap = std::move(onTap)] {
        if (onTap) {
            onTap();
        }
    });
}

}  // namespace kestrova::ai
