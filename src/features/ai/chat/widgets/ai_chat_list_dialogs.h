// The chat lists' small dialogs: the rename dialog ("Rename chat", one "Chat name" field) and the
// yes/no question before a delete. Both wait for their answer without a nested main loop.
#pragma once

#include <gtkmm/dialog.h>
#include <gtkmm/entry.h>
#include <gtkmm/label.h>

#include <optional>
#include <string>

#include "core/async/task.h"
#include "features/ai/chat/lists/ai_chat_list_actions.h"

namespace kestrova::ai {

class AiChatRenameDialog : public Gtk::Dialog {
  public:
    AiChatRenameDialog(Gtk::Window* parent, const std::string& currentTitle);
    // Validates; true (and the dialog answers OK) when the name is not blank.
    bool submit();
    Gtk::Entry& field() { return field_; }
    const Gtk::Label& error() const { return error_; }

  private:
    bool valid();

    Gtk::Label caption_{"Chat name"};
    Gtk::Entry field_;
    Gtk::Label error_;
};

// The trimmed new name, or none for Cancel or a closed dialog.
Task<std::optional<std::string>> askAiChatName(Gtk::Window* parent, std::string currentTitle);

// True only for the confirming button.
Task<bool> confirmAiChatAction(Gtk::Window* parent, AiChatConfirmText text);

}  // namespace kestrova::ai
