// The one-time "Sync your data?" offer of the first-sync setup: "Not now" or "Sync now". Only its
// buttons (or Escape) answer; a click beside it does nothing.
#pragma once

#include <gtkmm/dialog.h>

#include "core/async/task.h"

namespace kestrova::home {

class SyncNowDialog : public Gtk::Dialog {
  public:
    explicit SyncNowDialog(Gtk::Window* parent);
    // Tests and keyboard users: the two answers.
    void answer(bool syncNow) { response(syncNow ? Gtk::RESPONSE_ACCEPT : Gtk::RESPONSE_REJECT); }
};

// Shows the offer over `parent`; true only for "Sync now" (a dialog closed otherwise is no).
Task<bool> askSyncNow(Gtk::Window* parent);

}  // namespace kestrova::home
