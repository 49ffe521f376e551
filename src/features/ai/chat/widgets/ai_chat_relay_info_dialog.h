// The panel's "AI Relay & Data Handling" dialog: where chats run in this build and where they are
// kept; at most 620 wide, one "Close" button.
#pragma once

#include <gtkmm/dialog.h>

#include "core/async/task.h"

namespace kestrova::ai {

class AiChatRelayInfoDialog : public Gtk::Dialog {
  public:
    AiChatRelayInfoDialog(Gtk::Window* parent, bool cloudAiOn);
};

// Shows the dialog and waits until it is closed.
Task<void> showAiRelayInfo(Gtk::Window* parent, bool cloudAiOn);

}  // namespace kestrova::ai
