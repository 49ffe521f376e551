// The views the app's chat panel places: the recent chats list over the run coordinator (with the
// relay and privacy entry above it) and the conversation view with its hooks filled from the
// app's services (note drafts, the festive layer, the clipboard, the full-window picture).
#pragma once

#include <functional>
#include <memory>
#include <string>

#include "features/ai/chat/lists/ai_chat_list_actions.h"
#include "features/ai/chat/widgets/ai_chat_view_slot.h"

namespace Gtk {
class Widget;
}

namespace kestrova {
class ProviderContainer;
}

namespace kestrova::platform {
class UrlLauncher;
}

namespace kestrova::ai {
class AiChatFeature;
}

namespace kestrova::app {

struct AppChatViewsServices {
    // Where the app's notices show (the frame); none once it is gone.
    std::function<Gtk::Widget*()> noticeContext{};
    // The feature the views belong to, for what it remembers of a deleted chat (may be none).
    std::function<ai::AiChatFeature*()> feature{};
    std::function<void(std::int64_t thoughtId)> openThought{};
    std::shared_ptr<platform::UrlLauncher> urls{};
};

ai::AiChatPanelViews appChatPanelViews(ProviderContainer& container, AppChatViewsServices services);

// The chat list actions over the app's database, notices and run coordinator (the recent list's,
// and the open conversation's menu in the panel header).
ai::AiChatListActionPorts appChatListActionPorts(ProviderContainer& container,
                                                 const AppChatViewsServices& services);

// A selectable label that takes a window's first focus would otherwise get its whole text
// selected (a chat bubble's text, for one): the app turns GTK's select-on-focus off at start.
void turnOffLabelSelectOnFocus();

}  // namespace kestrova::app
