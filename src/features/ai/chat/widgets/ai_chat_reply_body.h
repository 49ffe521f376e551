// The one place a reply's text becomes a widget, so the conversation, the reasoning and the draft
// cards draw assistant text the same way; links inside it go through the panel's openLink.
#pragma once

#include <memory>
#include <string>

#include "features/ai/chat/widgets/ai_chat_view_slot.h"

namespace Gtk {
class Widget;
}

namespace kestrova::ai {

std::unique_ptr<Gtk::Widget> makeReplyBody(const std::string& text,
                                           const AiChatViewCallbacks& callbacks);
// Shows new text in a body made above without rebuilding it (a streaming reply keeps what it
// already laid out); false when the body cannot take it and must be made again.
bool updateReplyBody(Gtk::Widget& body, const std::string& text);

}  // namespace kestrova::ai
