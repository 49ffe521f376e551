/*
 * Turns reply text into a markdown view wired to the given link and citation callbacks, and later
 * puts new text into that same widget.
 */
#include "features/ai/chat/widgets/ai_chat_reply_body.h"

#include "features/ai/chat/widgets/ai_markdown_view.h"

namespace kestrova::ai {

std::unique_ptr<Gtk::Widget> makeReplyBody(const std::string& text,
                                           const AiChatViewCallbacks& callbacks) {
    AiMarkdownViewDeps deps;
    deps.openLink = callbacks.openLink;
    deps.resolveCitationLabel = callbacks.resolveCitationLabel;
    auto view = makeAiMarkdownView(text, std::move(deps));
    view->get_style_context()->add_class("kv-chat-body");
    return view;
}

bool updateReplyBody(Gtk::Widget& body, const std::string& text) {
    // A widget of another type is left untouched, and false tells the caller so.
    if (auto* markdown = dynamic_cast<AiMarkdownView*>(&body)) {
        markdown->setText(text);
        return true;
    }
    return false;
}

}  // namespace kestrova::ai
