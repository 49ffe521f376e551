// The account's data page: the cloud sync card and the destructive actions: clear the cloud
// copy, delete the cloud account (both only while signed in), clear this device and recover a
// damaged database. Each action is a callback the app wires to its flows.
#pragma once

#include <gtkmm/box.h>
#include <gtkmm/button.h>

#include <functional>
#include <memory>
#include <optional>

#include "features/cloud_sync/account/widgets/cloud_sync_card.h"

namespace kestrova::cloud_account {

struct DataManagementActions {
    std::function<void()> goBack = [] {};
    std::function<void()> clearCloudData = [] {};
    std::function<void()> changeEncryptionPassword = [] {};
    std::function<void()> deleteCloudAccount = [] {};
    std::function<void()> clearLocalData = [] {};
    std::function<void()> recoverDatabase = [] {};
    std::function<void(const std::string& message, bool isError)> toast = [](const std::string&,
                                                                             bool) {};
};

class DataManagementPage : public Gtk::Box {
  public:
    DataManagementPage(std::shared_ptr<CloudAccount> account, CloudSyncCardHooks cardHooks,
                       DataManagementActions actions);
    ~DataManagementPage() override;

    CloudSyncCard& card() { return card_; }
    bool cloudActionsShown() const { return cloudActions_.get_visible(); }
    Gtk::Button& disableSyncButton() { return disable_; }
    bool leaveButtonsShown() const { return leaveButtons_.get_visible(); }

  private:
    void refresh();
    void buildLeaveCard(Gtk::Box& body);
    void disableSync();

    std::shared_ptr<CloudAccount> account_;
    DataManagementActions actions_;
    int listener_ = 0;
    CloudSyncCard card_;
    Gtk::Box cloudActions_{Gtk::ORIENTATION_VERTICAL, 6};
    Gtk::Box signInRequired_{Gtk::ORIENTATION_VERTICAL, 6};
    // Leaving cloud sync: turning it off here, or the destructive actions below.
    Gtk::Label leaveText_;
    Gtk::Box leaveButtons_{Gtk::ORIENTATION_VERTICAL, 6};
    Gtk::Button disable_;
    Gtk::Button* firstDestructive_ = nullptr;
    std::optional<bool> enabledWhenBuilt_;
    std::shared_ptr<char> alive_ = std::make_shared<char>(0);
};

}  // namespace kestrova::cloud_account
