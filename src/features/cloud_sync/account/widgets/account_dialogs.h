// The confirmations of the destructive account actions: sign-out (with its summary and the
// offer to export first), account deletion (type DELETE), clearing the cloud copy and clearing
// this device; and the progress dialog of a local wipe or recovery.
#pragma once

#include <gtkmm/dialog.h>
#include <gtkmm/drawingarea.h>
#include <gtkmm/label.h>
#include <gtkmm/scrolledwindow.h>
#include <gtkmm/spinner.h>
#include <gtkmm/window.h>

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "core/async/task.h"
#include "features/cloud_sync/account/logout_service.h"
#include "features/cloud_sync/account/recovery_dialog_view.h"
#include "features/cloud_sync/engine/local_database_wipe.h"
#include "features/cloud_sync/models/sync_enums.h"

namespace kestrova::cloud_account {

Task<std::optional<cloud_sync::SignOutChoice>> askSignOutChoice(Gtk::Window* parent,
                                                                SignOutSummary summary);

// True when the user typed DELETE and pressed "Delete Cloud Account".
Task<bool> confirmCloudAccountDeletion(Gtk::Window* parent);

// A yes/no question; `destructive` paints the confirming button red.
Task<bool> confirmAction(Gtk::Window* parent, std::string title, std::string message,
                         std::string confirmLabel, bool destructive = true);

// "Sync your notes": true for "Sign in", false for "Not now" or a dismissal.
Task<bool> askCloudSyncInvite(Gtk::Window* parent);

// The notes belong to another account: none for "Not now" or a dismissal.
Task<std::optional<cloud_sync::AccountMismatchChoice>> askAccountMismatchChoice(
    Gtk::Window* parent, std::optional<std::string> ownerEmail,
    std::optional<std::string> signedInEmail);
// "Remove the notes from this device?"; false for "Cancel" or a dismissal.
Task<bool> confirmRemoveLocalNotes(Gtk::Window* parent, std::optional<std::string> ownerEmail,
                                   std::optional<std::string> signedInEmail);

// True when a file of `byteSize` bytes may be attached with sync (under 50 MiB). A larger one
// answers false after telling the user ("File Too Large") while `context` is still on screen.
// The attachment paths ask before they store a picked, pasted or dropped file.
Task<bool> confirmSyncableFileSize(Gtk::Widget* context, std::int64_t byteSize);

// Shows the recovery's four working steps as a timeline and, at the end, the outcome: on a
// failure the error with "Copy details" and "Close"; on success "Stay here" and "Go to home".
// While a step runs it has no button and refuses to close.
class DbRecoveryProgressDialog : public Gtk::Dialog {
  public:
    DbRecoveryProgressDialog(Gtk::Window* parent, std::string title,
                             std::shared_ptr<cloud_sync::DbRecoveryNotifier> recovery);
    ~DbRecoveryProgressDialog() override;
    void update(const cloud_sync::DbRecoveryState& state);
    // Runs once the user closed the dialog; `goHome` for "Go to home".
    void setOnClosed(std::function<void(bool goHome)> onClosed) { onClosed_ = std::move(onClosed); }

    const RecoveryDialogView& view() const noexcept { return view_; }
    Gtk::Button& copyButton() { return *copy_; }
    Gtk::Button& closeButton() { return *close_; }
    Gtk::Button& homeButton() { return *home_; }

  protected:
    bool on_delete_event(GdkEventAny* event) override;

  private:
    struct StepWidgets {
        Gtk::Spinner spinner;
        Gtk::DrawingArea circle;
        Gtk::DrawingArea line;
        Gtk::Label label;
    };
    void drawCircle(const Cairo::RefPtr<Cairo::Context>& cr, std::size_t step);
    void drawLine(const Cairo::RefPtr<Cairo::Context>& cr, std::size_t step);
    void finish(bool goHome);

    std::shared_ptr<cloud_sync::DbRecoveryNotifier> recovery_;
    std::string baseTitle_;
    RecoveryDialogView view_;
    std::vector<std::unique_ptr<StepWidgets>> steps_;
    Gtk::Label detail_;
    Gtk::ScrolledWindow errorScroll_;
    Gtk::Label error_;
    Gtk::Button* copy_ = nullptr;
    Gtk::Button* close_ = nullptr;
    Gtk::Button* home_ = nullptr;
    std::function<void(bool)> onClosed_;
};

}  // namespace kestrova::cloud_account
