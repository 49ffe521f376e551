// The pages behind "Leave cloud sync permanently": the destructive actions, and the page that
// deletes the cloud account. Each follows the sign-in state while it is shown; signed out, they
// offer nothing that would reach the cloud.
#pragma once

#include <gtkmm/box.h>
#include <gtkmm/button.h>
#include <gtkmm/label.h>

#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>

#include "features/cloud_sync/account/cloud_account.h"
#include "features/settings_screen/data_hub/ui/hub_widgets.h"

namespace kestrova::settings_data {

struct DestructiveActionsHooks {
    std::function<void()> openClearCloudData;
    std::function<void()> openDeleteCloudAccount;
    std::function<void(const std::string& message, bool isError)> toast;
};

class DestructiveActionsScreen : public HubPage {
  public:
    DestructiveActionsScreen(std::shared_ptr<cloud_account::CloudAccount> account,
                             DestructiveActionsHooks hooks, std::function<void()> onBack);
    ~DestructiveActionsScreen() override;
    // The rows of the "Cloud" section as now shown, by title.
    Gtk::Button* row(const std::string& title);

  private:
    void refresh();

    std::shared_ptr<cloud_account::CloudAccount> account_;
    DestructiveActionsHooks hooks_;
    Gtk::Box section_{Gtk::ORIENTATION_VERTICAL, 0};
    std::map<std::string, Gtk::Button*> rows_;
    std::optional<bool> signedIn_;
    int listener_ = 0;
};

class DeleteCloudAccountDetailScreen : public HubPage {
  public:
    DeleteCloudAccountDetailScreen(std::shared_ptr<cloud_account::CloudAccount> account,
                                   std::function<void()> deleteAccount,
                                   std::function<void()> onBack);
    ~DeleteCloudAccountDetailScreen() override;
    // The delete button, none while signed out.
    Gtk::Button* deleteButton();
    bool signedOutTextShown() const;

  private:
    void refresh();

    std::shared_ptr<cloud_account::CloudAccount> account_;
    Gtk::Box signedInPart_{Gtk::ORIENTATION_VERTICAL, 12};
    Gtk::Label signedOutText_;
    Gtk::Button* button_ = nullptr;
    int listener_ = 0;
};

}  // namespace kestrova::settings_data
