/*
 * Builds a button at least 44 px high from a prompt and a shortcut text, and passes its clicks to
 * the callback if one was given.
 */
#include "features/ai/chat/widgets/ai_ask_anything_line.h"

namespace kestrova::ai {

AskAnythingLine::AskAnythingLine(std::function<void()> onTap, std::string shortcutText) {
    set_name(kKey);
    set_relief(Gtk::RELIEF_NONE);
    set_size_request(-1, 44);
    get_style_context()->add_class("kv-chat-ask-line");
    prompt_.set_xalign(0);
    // In a narrow window the prompt is shortened, while the shortcut keeps its full width.
    prompt_.set_ellipsize(Pango::ELLIPSIZE_END);
    prompt_.get_style_context()->add_class("kv-chat-ask-prompt");
    shortcut_.set_text(shortcutText);
    shortcut_.get_style_context()->add_class("kv-chat-ask-shortcut");
    row_.pack_start(prompt_, Gtk::PACK_EXPAND_WIDGET);
    row_.pack_end(shortcut_, Gtk::PACK_SHRINK);
    row_.set_margin_start(14);
    row_.set_margin_end(14);
    add(row_);
    show_all_children();
    // Read out as the prompt alone, without the shortcut.
    get_accessible()->set_name("Ask anything about your notes");
    signal_clicked().connect([onTap = std::move(onTap)] {
        if (onTap) {
            onTap();
        }
    });
}

}  // namespace kestrova::ai
