/*
 * Loads one application-wide style sheet for the chat list widgets and attaches it to the default
 * screen, using a data key on that screen to remember that this was done.
 */
#include "features/ai/chat/widgets/ai_chat_list_styles.h"

#include <gtkmm/cssprovider.h>
#include <gtkmm/stylecontext.h>

namespace kestrova::ai {

// May be called by each widget that needs the classes, since repeated calls return early. Without
// a default screen it does nothing and leaves no mark, so a later call can still install the
// sheet.
void installAiChatListStyles() {
    auto screen = Gdk::Screen::get_default();
    if (!screen || screen->get_data("kestrova-ai-chat-list-css") != nullptr) {
        return;
    }
    auto provider = Gtk::CssProvider::create();
    // The @kv_ colours are not defined in this sheet; another provider on the screen has to define
    // them. The selectors must match the class names that the widgets add in code, such as
    // kv-ai-chat-toast-error, which the toast adds and removes.
    provider->load_from_data(R"(
        list.kv-ai-chat-list, list.kv-ai-chat-list row { background-color: transparent; }
        list.kv-ai-chat-list row { border-radius: 9px; padding: 0; margin: 1px 6px; }
        list.kv-ai-chat-list row:hover { background-color: alpha(@kv_on_surface, 0.05); }
        list.kv-ai-chat-list row:selected, list.kv-ai-chat-list row:focus {
            background-color: alpha(@kv_primary, 0.10); color: @kv_on_surface; }
        row.kv-ai-chat-swiping { background-color: alpha(@kv_primary, 0.16); }
        .kv-ai-chat-row-content { padding: 10px 12px; }
        .kv-ai-chat-title { color: alpha(@kv_on_surface, 0.82); font-weight: 400; }
        .kv-ai-chat-title.kv-ai-chat-title-unread { color: @kv_on_surface; font-weight: 600; }
        .kv-ai-chat-pin { color: alpha(@kv_on_surface, 0.6); }
        .kv-ai-chat-status label { font-size: 13px; font-weight: 600;
                                   color: alpha(@kv_on_surface, 0.52); }
        .kv-ai-chat-status label.kv-ai-chat-status-working { color: alpha(@kv_on_surface, 0.66); }
        .kv-ai-chat-status label.kv-ai-chat-status-unread { color: alpha(@kv_on_surface, 0.82);
                                                            font-weight: 700; }
        .kv-ai-chat-muted { color: alpha(@kv_on_surface, 0.56); }
        .kv-ai-chat-subtle { font-size: 12px; color: alpha(@kv_on_surface, 0.56); }
        menuitem.kv-ai-chat-menu-entry { min-height: 48px; }
        menuitem.kv-ai-chat-danger, menuitem.kv-ai-chat-danger label,
        menuitem.kv-ai-chat-danger image, button.kv-ai-chat-danger { color: @kv_error; }
        frame.kv-ai-chat-archive-frame > border { border-radius: 12px; }
        .kv-ai-chat-toast { background-color: @kv_on_surface; color: @kv_surface;
                            border-radius: 22px; padding: 6px 8px 6px 16px; margin: 12px; }
        .kv-ai-chat-toast.kv-ai-chat-toast-error { background-color: @kv_error;
                                                   color: white; }
        .kv-ai-chat-toast label, .kv-ai-chat-toast image { color: inherit; }
        .kv-ai-chat-toast button { color: inherit; font-weight: 700; background: none;
                                   border: none; box-shadow: none; }
    )");
    // The screen keeps its own reference to the provider, so it outlives the local variable.
    // Application priority places these rules above the theme and below the user's own style
    // sheet.
    Gtk::StyleContext::add_provider_for_screen(screen, provider,
                                               GTK_STYLE_PROVIDER_PRIORITY_APPLICATION);
    // The pointer serves as a non-null mark for the check at the top. It is set last, so an
    // exception while loading leaves the screen unmarked.
    screen->set_data("kestrova-ai-chat-list-css", provider.get());
}

}  // namespace kestrova::ai
