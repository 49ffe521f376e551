// What stands in the home screen's main column while its notes cannot be shown: the loader that
// turns into the slow-loading view with the recovery actions after 5 s, and the error view when
// the notes cannot be read. A database the app cannot use therefore always gets a clear screen.
#pragma once

#include <gtkmm/box.h>
#include <gtkmm/button.h>
#include <gtkmm/expander.h>
#include <gtkmm/label.h>
#include <gtkmm/spinner.h>
#include <gtkmm/stack.h>

#include <functional>
#include <string>

#include "features/home_screen/logic/notes_load_error_text.h"

namespace kestrova::home {

struct RecoveryActions {
    std::function<void()> recover;       // "Recover Database" (asks first)
    std::function<void()> retry;         // "Retry Loading" / "Try again"
    std::function<void()> dataSettings;  // "Open Data Management"
};

class DatabaseLoadingView : public Gtk::Stack {
  public:
    static constexpr const char* kName = "home-database-loading";
    DatabaseLoadingView(RecoveryActions actions, bool signedIn);
    void setSlow(bool slow);
    bool slow() const { return get_visible_child_name() == "slow"; }
    void setBusy(bool busy);

  private:
    RecoveryActions actions_;
    Gtk::Spinner spinner_;
    Gtk::Box slowBox_{Gtk::ORIENTATION_VERTICAL, 10};
    Gtk::Button recover_{"Recover Database"};
    Gtk::Button retry_{"Retry Loading"};
    Gtk::Button data_{"Open Data Management"};
};

class NotesLoadErrorView : public Gtk::Box {
  public:
    static constexpr const char* kName = "home-notes-load-error";
    NotesLoadErrorView(RecoveryActions actions, NotesLoadErrorText error, bool busy);
    void setError(const NotesLoadErrorText& error);
    void setBusy(bool busy);

    // For tests: the sentence shown, and the raw error folded under "Details".
    std::string message() const { return error_.get_text(); }
    std::string details() const { return details_.get_text(); }
    Gtk::Expander& detailsExpander() { return detailsExpander_; }

  private:
    RecoveryActions actions_;
    Gtk::Label title_;
    Gtk::Label text_;
    Gtk::Button retry_{"Try again"};
    Gtk::Button recover_{"Start over with a fresh database…"};
    Gtk::Spinner spinner_;
    Gtk::Label error_;
    Gtk::Expander detailsExpander_{"Details"};
    Gtk::Label details_;
};

// The confirmation "Recover Database" needs: true only when the user chose to go on. It says that
// the damaged file is kept, and, when sync is off, that nothing can be downloaded again.
bool confirmDatabaseRecovery(Gtk::Widget& context, bool cloudSyncAllowed);

}  // namespace kestrova::home
