/*
 * Turns the theme in force into one CSS string and keeps it on the default screen for as long as
 * the style object lives. conversationCss depends on nothing but the theme it is given; load()
 * passes its result to the provider and records the mode it was made for. The constructor loads,
 * adds the provider to the screen and listens for theme changes, and the destructor undoes the
 * last two. The provider is screen-wide, so the rules reach any widget there that carries one of
 * these classes.
 */
#include "features/ai/chat/widgets/ai_chat_conversation_style.h"

#include <fmt/format.h>
#include <gdkmm/screen.h>
#include <gtkmm/stylecontext.h>

#include "design/color.h"
#include "design/theme/theme_css.h"
#include "design/widgets/theme_runtime.h"

namespace kestrova::ai {

namespace {

// Gives the CSS text of a colour at an opacity, so the rules below can be written as a scheme role
// and a strength.
std::string at(design::Argb color, double opacity) {
    return design::cssColor(design::withOpacity(color, opacity));
}

}  // namespace

std::string conversationCss(const design::AppThemeData& theme) {
    const design::ColorScheme& s = theme.scheme;
    const design::Argb on = s.onSurface;
    std::string css;
    // Doubled braces are fmt's escape for literal CSS braces, and a plain pair takes the next
    // argument, so the arguments must keep the order of the rules. The user's bubble has the
    // primary colour at 0.22 on a dark theme and 0.14 on a light one.
    css += fmt::format(
        ".kv-chat-bubble {{ border-radius: 14px; padding: 10px 12px; }}\n"
        ".kv-chat-bubble-user {{ background-color: {}; }}\n"
        ".kv-chat-bubble-system {{ background-color: {}; }}\n"
        ".kv-chat-bubble-assistant {{ background-color: {}; }}\n",
        at(s.primary, theme.isDark() ? 0.22 : 0.14), at(s.tertiaryContainer, 0.7),
        at(s.surfaceContainer, 1.0));
    css += fmt::format(
        ".kv-chat-user-text {{ color: {}; font-size: 15px; }}\n"
        ".kv-chat-body {{ color: {}; font-size: 14px; }}\n"
        ".kv-chat-small-muted {{ color: {}; font-size: 12px; }}\n"
        ".kv-chat-muted {{ color: {}; font-size: 12px; }}\n"
        ".kv-chat-error {{ color: {}; }}\n"
        ".kv-chat-empty {{ color: {}; font-size: 15px; }}\n",
        at(on, 0.96), at(on, 0.88), at(on, 0.56), at(on, 0.44), design::cssColor(s.error),
        at(on, 0.5));
    // The toggle's label and icon share 0.56 so they read as one control. The tnum feature gives
    // digits equal widths, so a number that changes in a step's text does not shift the letters
    // after it.
    css += fmt::format(
        ".kv-chat-toggle {{ padding: 1px 4px; min-height: 0; border-radius: 6px; }}\n"
        ".kv-chat-toggle-label {{ color: {}; font-size: 12px; }}\n"
        ".kv-chat-toggle image {{ color: {}; }}\n"
        ".kv-chat-activity {{ border-left: 1px solid {}; padding-left: 9px; }}\n"
        ".kv-chat-step-text {{ color: {}; font-size: 12px; font-feature-settings: \"tnum\"; }}\n"
        ".kv-chat-step-icon {{ color: {}; }}\n"
        ".kv-chat-step-verb {{ color: {}; font-size: 12px; font-weight: 600; }}\n"
        ".kv-chat-step-tap {{ padding: 0; min-height: 0; border-radius: 4px; }}\n",
        at(on, 0.56), at(on, 0.56), at(on, 0.16), at(on, 0.62), at(on, 0.44), at(on, 0.78));
    css += fmt::format(
        ".kv-chat-thinking-box {{ background-color: {}; border: 1px solid {}; border-radius: "
        "9px; padding: 6px 8px; }}\n"
        // The box's scroll bar stands beside its text: a little room keeps the letters off it.
        ".kv-chat-thinking-text {{ color: {}; font-size: 12px; margin-right: 6px; }}\n"
        ".kv-chat-reasoning-box {{ border: 1px solid {}; border-radius: 8px; padding: 6px 8px; "
        "}}\n"
        ".kv-chat-reasoning-text {{ color: {}; font-size: 12px; margin-right: 6px; }}\n"
        ".kv-chat-review-text {{ color: {}; font-size: 12px; }}\n"
        ".kv-chat-detail-line {{ color: {}; font-size: 11px; }}\n"
        ".kv-chat-action {{ padding: 2px; min-height: 0; min-width: 0; color: {}; }}\n",
        at(on, 0.04), at(on, 0.10), at(on, 0.62), at(on, 0.10), at(on, 0.72), at(on, 0.5),
        at(on, 0.46), at(on, 0.6));
    // The draft's fill and border are one colour at two strengths, 0.12 and 0.28, so both follow
    // the theme's primary together.
    css += fmt::format(
        ".kv-chat-draft {{ background-color: {}; border: 1px solid {}; border-radius: 12px; "
        "padding: 10px; }}\n"
        ".kv-chat-draft-compact {{ background-color: {}; border-radius: 10px; }}\n"
        ".kv-chat-draft-title {{ font-size: 15px; }}\n"
        ".kv-chat-thumb {{ padding: 0; border-radius: 8px; }}\n"
        ".kv-chat-thumb-broken {{ background-color: {}; }}\n"
        ".kv-chat-working-card {{ padding: 4px 2px; }}\n",
        at(s.primary, 0.12), at(s.primary, 0.28), at(on, 0.04), at(s.surfaceTint, 0.10));
    // The radius of 22 is half the minimum height of 44, which makes the ends of the line half
    // circles at that height.
    css += fmt::format(
        ".kv-chat-ask-line {{ min-height: 44px; border-radius: 22px; background-color: {}; }}\n"
        ".kv-chat-ask-prompt {{ color: {}; }}\n"
        ".kv-chat-ask-shortcut {{ color: {}; font-size: 12px; }}\n",
        at(on, 0.05), at(on, 0.56), at(on, 0.40));
    // The reply notice's close button: darker grey at rest, lighter on a faint circle on hover.
    css += fmt::format(
        ".kv-chat-notice-close {{ min-width: 24px; min-height: 24px; padding: 0; border-radius: "
        "12px; color: {}; background-color: transparent; transition: all 120ms ease-out; }}\n"
        ".kv-chat-notice-close:hover {{ color: {}; background-color: rgba(255,255,255,0.10); }}\n",
        design::cssColor(design::fromArgb(255, 0x6b, 0x6b, 0x6b)),
        design::cssColor(design::fromArgb(255, 0xa8, 0xa8, 0xa8)));
    return css;
}

// The rules are loaded before the provider joins the screen, so widgets never meet it empty.
// Without a default screen the provider is still filled, just not added.
AiChatConversationStyle::AiChatConversationStyle() : provider_(Gtk::CssProvider::create()) {
    load();
    if (auto screen = Gdk::Screen::get_default()) {
        Gtk::StyleContext::add_provider_for_screen(screen, provider_,
                                                   GTK_STYLE_PROVIDER_PRIORITY_APPLICATION);
    }
    // The signal also fires on every frame of a theme's colour transition: load once per theme.
    themeChanged_ = design::ThemeRuntime::instance().signalChanged().connect([this] {
        // A signal within the same mode is ignored, so a theme that changes its colours but not
        // its mode does not reload the rules.
        if (design::ThemeRuntime::instance().mode() != mode_) {
            load();
        }
    });
}

AiChatConversationStyle::~AiChatConversationStyle() {
    // The handler captures this and a sigc connection does not end by itself, so it is cut before
    // the members go.
    themeChanged_.disconnect();
    if (auto screen = Gdk::Screen::get_default()) {
        Gtk::StyleContext::remove_provider_for_screen(screen, provider_);
    }
}

void AiChatConversationStyle::load() {
    // The mode is recorded before parsing, so rules GTK refuses are not tried again on later
    // signals of the same mode. The colours come from target(): with one load per mode, a colour
    // read midway through a transition would stay.
    mode_ = design::ThemeRuntime::instance().mode();
    try {
        // Loading replaces what the provider held before, so the provider stays on the screen and
        // is not added again.
        provider_->load_from_data(conversationCss(design::ThemeRuntime::instance().target()));
    } catch (const Glib::Error&) {
        // A rule GTK refuses leaves the theme's own look; nothing to recover.
    }
}

}  // namespace kestrova::ai
