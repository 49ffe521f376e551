// The conversation's colours and type, made from the theme in force: role tints of the bubbles,
// the text colours at the opacities the design gives, the thinking box and the step rows. Added
// to the screen while a conversation view exists and rebuilt when the theme changes.
#pragma once

#include <gtkmm/cssprovider.h>
#include <sigc++/connection.h>

#include <string>

#include "design/theme/app_theme_data.h"
#include "design/theme/app_theme_mode.h"

namespace kestrova::ai {

std::string conversationCss(const design::AppThemeData& theme);

class AiChatConversationStyle {
  public:
    AiChatConversationStyle();
    ~AiChatConversationStyle();
    AiChatConversationStyle(const AiChatConversationStyle&) = delete;
    AiChatConversationStyle& operator=(const AiChatConversationStyle&) = delete;

  private:
    void load();

    Glib::RefPtr<Gtk::CssProvider> provider_;
    sigc::connection themeChanged_;
    design::AppThemeMode mode_{};
};

}  // namespace kestrova::ai
