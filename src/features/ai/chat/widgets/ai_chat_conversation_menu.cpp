/*
 * Builds a popup with one item per requested action, taking the icon, text and danger flag from
 * aiConversationMenuLabel, and reports a choice from an idle callback instead of from inside the
 * activate signal.
 */
#include "features/ai/chat/widgets/ai_chat_conversation_menu.h"

#include <glibmm/main.h>
#include <gtkmm/box.h>
#include <gtkmm/image.h>
#include <gtkmm/label.h>
#include <gtkmm/menuitem.h>

#include "features/ai/chat/widgets/ai_chat_list_styles.h"

namespace kestrova::ai {

std::unique_ptr<Gtk::Menu> makeAiConversationMenu(
    const std::vector<AiConversationMenuAction>& actions,
    std::function<void(AiConversationMenuAction)> choose) {
    installAiChatListStyles();
    auto menu = std::make_unique<Gtk::Menu>();
    for (const AiConversationMenuAction action : actions) {
        const AiConversationMenuLabel label = aiConversationMenuLabel(action);
        // Gtk::manage gives the item and its children to their containers, so the returned pointer
        // owns the whole tree.
        auto* item = Gtk::manage(new Gtk::MenuItem());
        auto* box = Gtk::manage(new Gtk::Box(Gtk::ORIENTATION_HORIZONTAL, 12));
        auto* icon = Gtk::manage(new Gtk::Image());
        icon->set_from_icon_name(label.icon, Gtk::ICON_SIZE_MENU);
        box->pack_start(*icon, Gtk::PACK_SHRINK);
        box->pack_start(*Gtk::manage(new Gtk::Label(label.text)), Gtk::PACK_SHRINK);
        item->add(*box);
        item->get_style_context()->add_class("kv-ai-chat-menu-entry");
        if (label.danger) {
            item->get_style_context()->add_class("kv-ai-chat-danger");
        }
        item->signal_activate().connect([choose, action] {
            if (choose) {
                // Captured by copy: the queued call still works if the menu and its items are
                // destroyed before the idle turn.
                Glib::signal_idle().connect_once([choose, action] { choose(action); });
            }
        });
        menu->append(*item);
    }
    menu->show_all();
    return menu;
}

}  // namespace kestrova::ai
