// The confirmations of the destructive account actions: sign-out (with its summary and the
// offer to export first), account deletion (type DELETE), clearing the cloud copy and clearing
// this device; and the progress dialog of a local wipe or recovery.
#pragma once

#include <gtkmm/dialog.h>
#include <gtkmm/label.h>
#include <gtkmm/progressbar.h>
#include <gtkmm/window.h>

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "core/async/task.h"
#include "features/cloud_sync/account/logout_service.h"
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

// Shows the recovery's phases until it succeeds or fails; closes with "Close" at the end.
class DbRecoveryProgressDialog : public Gtk::Dialog {
  public:
    DbRecoveryProgressDialog(Gtk::Window* parent, std::string title,
                             std::shared_ptr<cloud_sync::DbRecoveryNotifier> recovery);
    ~DbRecoveryProgressDialog() override;
    void update(const cloud_sync::DbRecoveryState& state);
    std::string messageText() const { return message_.get_text(); }

  private:
    std::shared_ptr<cloud_sync::DbRecoveryNotifier> recovery_;
    Gtk::Label message_;
    Gtk::Label detail_;
    Gtk::ProgressBar progress_;
    Gtk::Button* close_ = nullptr;
};

}  // namespace kestrova::cloud_account
