// The cloud account page: the cloud sync card and leaving cloud sync, by turning it off on this
// device or, permanently, on the destructive actions page the host opens. Each action is a
// callback the app wires to its flows.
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
    std::function<void()> openDestructiveActions = [] {};
    std::function<void(const std::string& message, bool isError)> toast = [](const std::string&,
                                                                             bool) {};
};

class DataManagementPage : public Gtk::Box {
  public:
    DataManagementPage(std::shared_ptr<CloudAccount> account, CloudSyncCardHooks cardHooks,
                       DataManagementActions actions);
    ~DataManagementPage() override;

    CloudSyncCard& card() { return card_; }
    Gtk::Button& leavePermanentlyButton() { return permanently_; }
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
    // Leaving cloud sync: turning it off here, or the destructive actions page.
    Gtk::Label leaveText_;
    Gtk::Box leaveButtons_{Gtk::ORIENTATION_VERTICAL, 6};
    Gtk::Button disable_;
    Gtk::Button permanently_{"Leave cloud sync permanently"};
    std::optional<bool> enabledWhenBuilt_;
    std::shared_ptr<char> alive_ = std::make_shared<char>(0);
};

}  // namespace kestrova::cloud_account
