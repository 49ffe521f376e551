// The conversation menus' popup: one 48-high entry per action, icon then text, the delete entry
// in the error colour. The recent rows use it with their four actions; the open conversation's
// menu takes five (aiConversationMenuActions) and hands the choice to
// AiChatListActions::dispatch.
#pragma once

#include <gtkmm/menu.h>

#include <functional>
#include <memory>
#include <vector>

#include "features/ai/chat/lists/ai_chat_list_text.h"

namespace kestrova::ai {

// The choice is reported after the menu has closed (on the next main-loop turn), so it may
// rebuild whatever showed the menu.
std::unique_ptr<Gtk::Menu> makeAiConversationMenu(
    const std::vector<AiConversationMenuAction>& actions,
    std::function<void(AiConversationMenuAction)> choose);

}  // namespace kestrova::ai
