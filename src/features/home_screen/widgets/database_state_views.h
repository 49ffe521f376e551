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
#include <optional>
#include <string>

#include "features/cloud_sync/engine/local_database_wipe.h"
#include "features/home_screen/logic/notes_load_error_text.h"

namespace kestrova::home {

struct RecoveryActions {
    std::function<void()> recover;       // "Recover Database" (asks first), "Try recovery again"
    std::function<void()> retry;         // "Retry Loading" / "Try again"
    std::function<void()> dataSettings;  // "Open Data Management"
    // "Replace with the cloud copy…", after its confirmation.
    std::function<void()> replaceWithCloud;
    // "Try recovery again": the recovery already confirmed once.
    std::function<void()> recoverAgain;
    // "Copy error details" put the text on the clipboard.
    std::function<void()> detailsCopied;
};

// A local recovery as the loading view shows it.
struct RecoveryView {
    enum class Phase { idle, running, failed };
    Phase phase = Phase::idle;
    std::optional<int> stepIndex;  // 0..3 while a numbered step runs
    std::string message;           // empty: the phase's own words
    std::optional<std::string> detail;
    std::optional<std::string> errorDetails;
};

// What the loading view shows of the app's recovery state: the four numbered steps and the
// re-sync run, a failure fails, and idle or success leave the loader (the success message is the
// progress dialog's).
RecoveryView recoveryView(const cloud_sync::DbRecoveryState& state);

class DatabaseLoadingView : public Gtk::Stack {
  public:
    static constexpr const char* kName = "home-database-loading";
    DatabaseLoadingView(RecoveryActions actions, bool signedIn);
    void setSlow(bool slow);
    bool slow() const { return get_visible_child_name() == "slow"; }
    void setBusy(bool busy);
    void setSignedIn(bool signedIn);
    // A running recovery shows its progress, a failed one its failure, in place of the loader.
    void setRecovery(const RecoveryView& recovery);
    // "loader", "slow", "progress" or "failed".
    std::string page() const { return get_visible_child_name(); }

    // What the progress and failure pages say (tests).
    std::string stepLine() const { return step_.get_visible() ? step_.get_text() : ""; }
    std::string slowNote() const { return slowNote_.get_text(); }
    std::string progressMessage() const { return progressMessage_.get_text(); }
    std::string failureDetails() const { return failureDetails_.get_text(); }
    Gtk::Button& copyDetailsButton() { return copyDetails_; }
    Gtk::Button& tryAgainButton() { return tryAgain_; }

  private:
    void buildProgress();
    void buildFailure();

    RecoveryActions actions_;
    bool slow_ = false;
    RecoveryView recovery_;
    Gtk::Spinner spinner_;
    Gtk::Box slowBox_{Gtk::ORIENTATION_VERTICAL, 10};
    Gtk::Label slowNote_;
    Gtk::Button recover_{"Recover Database"};
    Gtk::Button retry_{"Retry Loading"};
    Gtk::Button data_{"Open Data Management"};
    Gtk::Box progressBox_{Gtk::ORIENTATION_VERTICAL, 8};
    Gtk::Spinner progressSpinner_;
    Gtk::Label step_;
    Gtk::Label progressMessage_;
    Gtk::Label progressDetail_;
    Gtk::Box failureBox_{Gtk::ORIENTATION_VERTICAL, 10};
    Gtk::Label failureMessage_;
    Gtk::Label failureDetails_;
    Gtk::Button copyDetails_{"Copy error details"};
    Gtk::Button tryAgain_{"Try recovery again"};
    Gtk::Button failureData_{"Open Data Management"};
};

class NotesLoadErrorView : public Gtk::Box {
  public:
    static constexpr const char* kName = "home-notes-load-error";
    NotesLoadErrorView(RecoveryActions actions, NotesLoadErrorText error, bool busy);
    void setError(const NotesLoadErrorText& error);
    void setBusy(bool busy);
    // With cloud sync the notes can be replaced by the cloud copy; without it the data
    // management screen is the way on.
    void setCanReplaceWithCloud(bool can);
    Gtk::Button& replaceButton() { return replace_; }
    Gtk::Button& dataButton() { return data_; }

    // For tests: the sentence shown, and what is folded under "Details".
    std::string message() const { return error_.get_text(); }
    std::string details() const { return details_.get_text(); }
    Gtk::Expander& detailsExpander() { return detailsExpander_; }

  private:
    RecoveryActions actions_;
    Gtk::Label title_;
    Gtk::Label text_;
    Gtk::Button retry_{"Try again"};
    Gtk::Button replace_{"Replace with the cloud copy…"};
    Gtk::Button data_{"Open Data Management"};
    Gtk::Spinner spinner_;
    Gtk::Label replacing_{"Replacing the notes on this device…"};
    bool busy_ = false;
    bool canReplace_ = false;
    Gtk::Label error_;
    Gtk::Expander detailsExpander_{"Details"};
    Gtk::Label details_;
};

// The confirmation "Recover Database" needs: true only when the user chose to go on. It says that
// the damaged file is kept, and, when sync is off, that nothing can be downloaded again.
bool confirmDatabaseRecovery(Gtk::Widget& context, bool cloudSyncAllowed);
// "Replace this device's notes?": true only for "Delete and download again".
bool confirmReplaceWithCloud(Gtk::Widget& context);

}  // namespace kestrova::home
