// The panel's "AI Relay & Data Handling" dialog: where chats run in this build and where they are
// kept; at most 620 wide, one "Close" button.
#pragma once

#include <gtkmm/dialog.h>

#include "core/async/task.h"

namespace kestrova::ai {

class AiChatRelayInfoDialog : public Gtk::Dialog {
  public:
    AiChatRelayInfoDialog(Gtk::Window* parent, bool cloudAiOn, bool ownServer = false);
};

// Shows the dialog and waits until it is closed.
// `ownServer`: an Ollama server is set, so the text says where those chats go.
Task<void> showAiRelayInfo(Gtk::Window* parent, bool cloudAiOn, bool ownServer = false);

}  // namespace kestrova::ai
