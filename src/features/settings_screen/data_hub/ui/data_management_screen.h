// DataManagementScreen ("Data & backups"): the hub of the user's data. The database health
// banner, the cloud usage, and one row per action (export, encryption password, cloud account,
// recovery, clearing local data), each opening its page on the hub's own page stack, as do the
// cloud account's destructive actions. The flows
// behind the rows belong to the app and arrive as ports.
#pragma once

#include <gtkmm/box.h>
#include <gtkmm/stack.h>

#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "core/async/task.h"
#include "core/state/provider_container.h"
#include "design/widgets/page_back.h"
#include "features/cloud_sync/account/cloud_account.h"
#include "features/cloud_sync/engine/sync_state_notifiers.h"
#include "features/cloud_sync/models/sync_usage_snapshot.h"
#include "features/settings_screen/data_hub/providers/database_health.h"
#include "features/settings_screen/data_hub/services/notes_export_service.h"

namespace kestrova::settings_data {

class HubPage;
class CloudUsageSection;

struct DataHubPorts {
    std::shared_ptr<cloud_account::CloudAccount> account;
    std::function<Task<DatabaseHealth>()> health;
    // The usage snapshot: none when there is none; throws when it could not be fetched.
    std::function<Task<std::optional<cloud_sync::SyncUsageSnapshotSummary>>()> fetchUsage;
    std::function<void()> leave = [] {};  // the hub's back with nothing to pop
    std::function<void(const std::string& message, bool isError)> toast;
    std::function<void()> recoverDatabase = [] {};
    // Asks, then clears; `openExport` opens the hub's export page when the user chooses to
    // export the notes first (a no-op once the hub is gone).
    std::function<void(std::function<void()> openExport)> clearLocalData =
        [](std::function<void()>) {};
    std::function<void()> changeEncryptionPassword = [] {};
    std::function<void()> clearCloudData = [] {};
    std::function<void()> deleteCloudAccount = [] {};
    // The cloud account page; `back` pops it, `openDestructiveActions` leads on from it.
    std::function<std::unique_ptr<Gtk::Widget>(std::function<void()> back,
                                               std::function<void()> openDestructiveActions)>
        cloudAccountPage;
    // Builds and saves the export (the app asks where); ExportCancelled when dismissed.
    std::function<Task<std::size_t>(ExportOptions)> exportNotes;
    std::function<sensitive::SensitiveAccess()> sensitiveAccess = [] {
        return sensitive::SensitiveAccess::hidden();
    };
    std::function<Task<bool>(std::string reason)> confirmSensitivePin;
    std::function<ProviderSubscription(std::function<void()> changed)> watchSensitiveAccess;
    // The sync state the hub's status line tells while signed in (a failed try, a put-off
    // first download), its changes, and the "Sync now" that line offers. Unset: no line.
    std::function<cloud_sync::SyncIndicatorState()> syncIndicator;
    std::function<ProviderSubscription(std::function<void()> changed)> watchSyncIndicator;
    std::function<void()> syncNow;
};

class DataManagementScreen : public Gtk::Box, public design::StepsBackWithin {
  public:
    explicit DataManagementScreen(DataHubPorts ports);
    ~DataManagementScreen() override;

    // The page on top ("Data & backups" for the hub itself).
    std::string currentTitle() const;
    HubPage& currentPage();
    // Pops the top page, or leaves the hub when it is alone.
    void back();
    // Escape and the other back keys: the page under the top one, never past the hub.
    bool stepBack() override;
    void push(std::unique_ptr<Gtk::Widget> page);
    bool healthBannerShown() const;
    // The sync status line and its "Sync now" (shown only while signed in).
    bool syncStatusShown() const { return syncStatus_.get_visible(); }
    const Gtk::Label& syncStatusText() const { return syncStatusText_; }
    Gtk::Button& syncNowButton() { return syncNow_; }
    const std::string& healthBannerText() const { return bannerText_; }
    CloudUsageSection& usage() { return *usage_; }
    Gtk::Button& row(const std::string& title);
    void openExport();
    void openRecover();
    void openClearLocal();
    // The pages behind the cloud account page's "Leave cloud sync permanently".
    void openDestructiveActions();
    void openClearCloudData();
    void openDeleteCloudAccount();

  private:
    void buildHub();
    void refreshSignedIn();
    void refreshSyncStatus();
    void loadHealth();
    void loadUsage();

    DataHubPorts ports_;
    Gtk::Stack stack_;
    std::vector<std::unique_ptr<Gtk::Widget>> pages_;
    HubPage* hub_ = nullptr;
    Gtk::Box banner_{Gtk::ORIENTATION_VERTICAL, 0};
    std::string bannerText_;
    CloudUsageSection* usage_ = nullptr;
    std::map<std::string, Gtk::Button*> rows_;
    Gtk::Box cloudSection_{Gtk::ORIENTATION_VERTICAL, 0};
    Gtk::Box syncStatus_{Gtk::ORIENTATION_VERTICAL, 6};
    Gtk::Label syncStatusText_;
    Gtk::Button syncNow_{"Sync now"};
    ProviderSubscription syncWatch_;
    int listener_ = 0;
    std::optional<bool> signedIn_;
    std::shared_ptr<char> alive_ = std::make_shared<char>(0);
};

}  // namespace kestrova::settings_data
