/*
 * Runs the data hub as a stack of pages: push() adds one on top, back() removes it, and the hub at
 * the bottom stays. Work such as exporting, clearing and recovery goes out through ports_, some of
 * which are optional and checked before use. Account changes refresh the cloud section and the
 * sync card; the sync watch refreshes the card alone. The database health and cloud usage
 * coroutines may finish after the screen is gone, so each holds a weak pointer to alive_ and
 * checks it after its wait.
 */
#include "features/settings_screen/data_hub/ui/data_management_screen.h"

#include <gtkmm/image.h>
#include <gtkmm/label.h>

#include "features/cloud_sync/account/sync_indicator_rules.h"
#include "features/settings_screen/data_hub/logic/hub_texts.h"
#include "features/settings_screen/data_hub/ui/cloud_account_screens.h"
#include "features/settings_screen/data_hub/ui/cloud_usage_section.h"
#include "features/settings_screen/data_hub/ui/export_notes_screen.h"
#include "features/settings_screen/data_hub/ui/hub_widgets.h"

namespace kestrova::settings_data {

DataManagementScreen::DataManagementScreen(DataHubPorts ports)
    : Gtk::Box(Gtk::ORIENTATION_VERTICAL, 0), ports_(std::move(ports)) {
    ensureHubStyles();
    get_style_context()->add_class("app-gradient-background");
    stack_.set_transition_type(Gtk::STACK_TRANSITION_TYPE_SLIDE_LEFT_RIGHT);
    stack_.set_transition_duration(180);
    pack_start(stack_, Gtk::PACK_EXPAND_WIDGET);
    // Must come before the subscriptions and refreshes below, which use the usage_ section created
    // here.
    buildHub();
    if (ports_.account) {
        listener_ = ports_.account->listen([this](const cloud_account::CloudAccountState&) {
            refreshSignedIn();
            refreshSyncStatus();
        });
    }
    if (ports_.watchSyncIndicator) {
        syncWatch_ = ports_.watchSyncIndicator([this] { refreshSyncStatus(); });
    }
    refreshSignedIn();
    refreshSyncStatus();
    loadHealth();
    show_all_children();
}

DataManagementScreen::~DataManagementScreen() {
    if (ports_.account) {
        ports_.account->unlisten(listener_);
    }
}

// Builds the bottom page and fills rows_ with its buttons, apart from "Cloud account", which
// refreshSignedIn() adds later. cloudSection_ is packed empty between Security and Local to hold
// that row's place. Ownership of the page passes to push() at the end, while hub_ keeps a plain
// pointer.
void DataManagementScreen::buildHub() {
    auto hub = std::make_unique<HubPage>("Data & backups", [this] { back(); });
    hub_ = hub.get();
    Gtk::Box& body = hub->body();
    banner_.set_no_show_all(true);  // shown only once a check found a problem
    banner_.get_style_context()->add_class("hub-tint");
    banner_.get_style_context()->add_class("hub-red");
    body.pack_start(banner_, Gtk::PACK_SHRINK);
    // Where the cloud icon's failure can be read and retried without finding the icon again.
    syncStatus_.set_name("data-hub-sync");
    syncStatus_.set_no_show_all(true);
    auto* syncTitle = Gtk::make_managed<Gtk::Label>("Sync");
    syncTitle->set_xalign(0);
    syncTitle->get_style_context()->add_class("hub-section-title");
    syncStatus_.pack_start(*syncTitle, Gtk::PACK_SHRINK);
    auto* syncCard = Gtk::make_managed<Gtk::Box>(Gtk::ORIENTATION_VERTICAL, 8);
    syncCard->get_style_context()->add_class("hub-section-card");
    syncCard->get_style_context()->add_class("hub-tint");
    syncStatusText_.set_name("data-hub-sync-status");
    syncStatusText_.set_xalign(0);
    syncStatusText_.set_line_wrap(true);
    syncCard->pack_start(syncStatusText_, Gtk::PACK_SHRINK);
    syncNow_.set_halign(Gtk::ALIGN_START);
    syncNow_.set_no_show_all(true);
    syncNow_.signal_clicked().connect([this] {
        if (ports_.syncNow) {
            ports_.syncNow();
        }
    });
    syncCard->pack_start(syncNow_, Gtk::PACK_SHRINK);
    syncStatus_.pack_start(*syncCard, Gtk::PACK_SHRINK);
    // show_all() skips a no-show-all widget and everything in it, so the children of syncStatus_
    // are shown one by one. syncNow_ is left out because refreshSyncStatus() decides on it.
    syncTitle->show();
    syncCard->show();
    syncStatusText_.show();
    body.pack_start(syncStatus_, Gtk::PACK_SHRINK);
    usage_ = Gtk::make_managed<CloudUsageSection>([this] { loadUsage(); }, ports_.toast);
    body.pack_start(*usage_, Gtk::PACK_SHRINK);

    auto* backup = Gtk::make_managed<HubSection>("Backup");
    rows_["Export Notes"] =
        &backup->addRow("document-save-symbolic", "Export Notes", "Download your notes as markdown",
                        HubAccent::none, [this] { openExport(); });
    body.pack_start(*backup, Gtk::PACK_SHRINK);
    auto* security = Gtk::make_managed<HubSection>("Security");
    rows_["Change Encryption Password"] = &security->addRow(
        "dialog-password-symbolic", "Change Encryption Password",
        "Reset the cloud encryption password", HubAccent::none, [this] {
            // Each click builds a new page, because back() destroys the one it leaves.
            auto page = std::make_unique<ActionDetailScreen>(
                ActionDetailScreen::Spec{
                    "Change Password",
                    "Your notes and files in the cloud are encrypted again with the new password "
                    "and uploaded from this device. Your other devices ask for the new password "
                    "the next time they sync.",
                    "This device syncs first and must hold every file in your notes. The upload "
                    "runs in the background and can take a while with many files.",
                    "dialog-password-symbolic", HubAccent::orange, "Change Encryption Password",
                    [this] { ports_.changeEncryptionPassword(); }, "Change Encryption Password",
                    "Reset your cloud sync encryption password", "dialog-warning-symbolic"},
                [this] { back(); });
            push(std::move(page));
        });
    body.pack_start(*security, Gtk::PACK_SHRINK);
    body.pack_start(cloudSection_, Gtk::PACK_SHRINK);
    auto* local = Gtk::make_managed<HubSection>("Local");
    rows_["Recover Database"] = &local->addRow("system-run-symbolic", "Recover Database",
                                               "Repair a corrupted local database",
                                               HubAccent::orange, [this] { openRecover(); });
    rows_["Clear Local Data"] = &local->addRow("edit-clear-all-symbolic", "Clear Local Data",
                                               "Delete all data stored on this device",
                                               HubAccent::red, [this] { openClearLocal(); });
    body.pack_start(*local, Gtk::PACK_SHRINK);
    push(std::move(hub));
}

// Takes ownership of the page and brings it to the front. The name comes from the new depth, so
// the first page above the hub is "page2"; the name is free again once back() has removed that
// page. The widget is shown before the switch, since a Gtk::Stack only switches to a child that is
// itself visible.
void DataManagementScreen::push(std::unique_ptr<Gtk::Widget> page) {
    Gtk::Widget& widget = *page;
    pages_.push_back(std::move(page));
    stack_.add(widget, "page" + std::to_string(pages_.size()));
    widget.show_all();
    stack_.set_visible_child(widget);
}

// On the hub there is no page below, so the port is asked to leave. Otherwise the top page is
// first moved out of pages_, which makes pages_.back() the page to return to. The local pointer
// keeps the old page alive until the stack has let go of it. With three pages open, the second
// becomes visible and the third is destroyed on return.
void DataManagementScreen::back() {
    if (pages_.size() <= 1) {
        ports_.leave();
        return;
    }
    std::unique_ptr<Gtk::Widget> top = std::move(pages_.back());
    pages_.pop_back();
    stack_.set_visible_child(*pages_.back());
    stack_.remove(*top);
}

// Returns whether a page was closed. On the hub it gives false without calling the leave port,
// unlike back().
bool DataManagementScreen::stepBack() {
    if (pages_.size() <= 1) {
        return false;
    }
    back();
    return true;
}

std::string DataManagementScreen::currentTitle() const {
    // pages_ is never empty after construction, since back() keeps the hub. A page that is not a
    // HubPage gives an empty title here, whereas currentPage() throws std::bad_cast for it.
    if (const auto* page = dynamic_cast<const HubPage*>(pages_.back().get())) {
        return page->title();
    }
    return {};
}

HubPage& DataManagementScreen::currentPage() {
    return dynamic_cast<HubPage&>(*pages_.back());
}

// at() throws std::out_of_range for an unknown title. A reference to the "Cloud account" row lasts
// only until the next sign-in change replaces it.
Gtk::Button& DataManagementScreen::row(const std::string& title) {
    return *rows_.at(title);
}

bool DataManagementScreen::healthBannerShown() const {
    return banner_.get_visible();
}

void DataManagementScreen::openExport() {
    ExportScreenPorts ports{ports_.exportNotes, ports_.sensitiveAccess, ports_.confirmSensitivePin,
                            ports_.toast, ports_.watchSensitiveAccess};
    push(std::make_unique<ExportNotesScreen>(std::move(ports), [this] { back(); }));
}

void DataManagementScreen::openRecover() {
    push(std::make_unique<ActionDetailScreen>(
        ActionDetailScreen::Spec{
            "Recover Database",
            "Attempt to repair a corrupted local database by rebuilding local tables.",
            // Recovery always starts a fresh database: "may" would understate a certain loss.
            "Local data will be cleared during recovery. Cloud data is not affected.",
            "system-run-symbolic",
            HubAccent::orange,
            "Recover Database",
            [this] { ports_.recoverDatabase(); },
            {},
            {},
            {}},
        [this] { back(); }));
}

void DataManagementScreen::openClearLocal() {
    push(std::make_unique<ActionDetailScreen>(
        ActionDetailScreen::Spec{
            "Clear Local Data",
            "Delete all app data stored on this device. Cloud data will remain intact.",
            clearLocalDataPageWarning(signedIn_.value_or(false)),
            "edit-clear-all-symbolic",
            HubAccent::red,
            "Clear Local Data",
            [this] {
                // The callback is handed out and may be called after this screen is gone, so it
                // checks alive before using this. Called in time, it opens the export page on top
                // of the current one.
                ports_.clearLocalData([this, alive = std::weak_ptr<char>(alive_)] {
                    if (!alive.expired()) {
                        openExport();
                    }
                });
            },
            {},
            {},
            {}},
        [this] { back(); }));
}

// The hooks capture this without a check; that holds because pages_ owns the page, which so can't
// outlive the screen.
void DataManagementScreen::openDestructiveActions() {
    DestructiveActionsHooks hooks;
    hooks.openClearCloudData = [this] { openClearCloudData(); };
    hooks.openDeleteCloudAccount = [this] { openDeleteCloudAccount(); };
    hooks.toast = ports_.toast;
    push(std::make_unique<DestructiveActionsScreen>(ports_.account, std::move(hooks),
                                                    [this] { back(); }));
}

void DataManagementScreen::openClearCloudData() {
    push(std::make_unique<ActionDetailScreen>(
        ActionDetailScreen::Spec{
            "Clear Cloud Data",
            "Delete your synced notes from the cloud, then upload this device's library again. "
            "Your local data is not affected.",
            "The upload starts right away and includes notes your other devices wrote. Files in "
            "cloud storage stay where they are.",
            "user-trash-symbolic",
            HubAccent::red,
            "Clear Cloud Data",
            [this] { ports_.clearCloudData(); },
            {},
            {},
            {}},
        [this] { back(); }));
}

void DataManagementScreen::openDeleteCloudAccount() {
    push(std::make_unique<DeleteCloudAccountDetailScreen>(
        ports_.account, [this] { ports_.deleteCloudAccount(); }, [this] { back(); }));
}

void DataManagementScreen::refreshSignedIn() {
    const bool signedIn = ports_.account && ports_.account->state().signedIn();
    // signedIn_ is unset at first, so the first call gets through even when signed out. Later
    // calls stop here unless the state flipped, so other account events start no new usage fetch.
    if (signedIn_ == signedIn) {
        return;
    }
    signedIn_ = signedIn;
    for (Gtk::Widget* child : cloudSection_.get_children()) {
        cloudSection_.remove(*child);  // managed: destroyed on removal
    }
    auto* cloud = Gtk::make_managed<HubSection>("Cloud");
    rows_["Cloud account"] =
        &cloud->addRow("avatar-default-symbolic", "Cloud account",
                       signedIn ? "Pause sync on this device or delete cloud account/data"
                                : "Sign in to manage cloud account and synced data",
                       signedIn ? HubAccent::none : HubAccent::orange, [this] {
                           // Reads the state at the moment of the click, not the one the row was
                           // built for.
                           if (!(ports_.account && ports_.account->state().signedIn())) {
                               ports_.toast("Sign in to manage your cloud account.", true);
                           } else if (ports_.cloudAccountPage) {
                               push(ports_.cloudAccountPage([this] { back(); },
                                                            [this] { openDestructiveActions(); }));
                           }
                       });
    cloudSection_.pack_start(*cloud, Gtk::PACK_SHRINK);
    cloudSection_.show_all();
    // An empty view means loading without a snapshot. Signed in, it shows "Loading usage" until
    // loadUsage() reports; signed out, it shows the sign-in row and nothing is fetched.
    usage_->show(signedIn, {});
    if (signedIn) {
        loadUsage();  // once when the hub opens, and again after each sign-in
    }
}

// Shows the card only while signed in and with an indicator to read. Its text depends on both the
// account state and the indicator, so the account listener and the sync watch each call this. The
// button needs the syncNow port as well as a line that offers it.
void DataManagementScreen::refreshSyncStatus() {
    const bool signedIn = ports_.account && ports_.account->state().signedIn();
    if (!signedIn || !ports_.syncIndicator) {
        syncStatus_.hide();
        return;
    }
    const cloud_account::CloudAccountState& account = ports_.account->state();
    const cloud_sync::SyncIndicatorState indicator = ports_.syncIndicator();
    const cloud_account::SyncStatusLine line = cloud_account::dataHubSyncLine(account, indicator);
    syncStatusText_.set_text(line.text);
    syncNow_.set_visible(ports_.syncNow && line.offersSyncNow);
    syncStatus_.show();
}

void DataManagementScreen::loadHealth() {
    if (!ports_.health) {
        return;
    }
    // self and alive are parameters, so the coroutine's frame holds its own copies. Captures would
    // sit in the local closure, which is gone when this function returns with the check still
    // pending.
    auto run = [](DataManagementScreen* self, std::weak_ptr<char> alive) -> Task<void> {
        auto checking = self->ports_.health();
        const DatabaseHealth health = co_await std::move(checking);
        // Everything below uses self, so a destroyed screen must stop here. A healthy database
        // stops here too, and the banner stays hidden.
        if (alive.expired() || health.ok) {
            co_return;
        }
        self->bannerText_ = "Integrity check failed: " + health.message;
        auto* row = Gtk::make_managed<Gtk::Box>(Gtk::ORIENTATION_HORIZONTAL, 8);
        auto* icon = Gtk::make_managed<Gtk::Image>();
        icon->set_from_icon_name("dialog-warning-symbolic", Gtk::ICON_SIZE_BUTTON);
        auto* text = Gtk::make_managed<Gtk::Label>(self->bannerText_);
        text->set_xalign(0);
        text->set_line_wrap(true);
        auto* recover = Gtk::make_managed<Gtk::Button>("Recover");
        recover->get_style_context()->add_class("hub-fill");
        recover->get_style_context()->add_class("hub-red");
        recover->set_valign(Gtk::ALIGN_CENTER);
        recover->signal_clicked().connect([self] { self->ports_.recoverDatabase(); });
        row->pack_start(*icon, Gtk::PACK_SHRINK);
        row->pack_start(*text, Gtk::PACK_EXPAND_WIDGET);
        row->pack_end(*recover, Gtk::PACK_SHRINK);
        self->banner_.pack_start(*row, Gtk::PACK_SHRINK);
        // The banner is marked no-show-all, so its new row has to be shown explicitly.
        row->show_all();
        self->banner_.show();
    };
    spawn(run(this, alive_), "database health");
}

// Fetches the usage and hands the result to the section, both after a sign-in and from the retry
// row. Without a fetch port it passes a loaded view with no snapshot, which reads "No usage data"
// while signed in.
void DataManagementScreen::loadUsage() {
    if (!ports_.fetchUsage) {
        usage_->show(signedIn_.value_or(false), {UsageView::Phase::loaded, std::nullopt});
        return;
    }
    auto run = [](DataManagementScreen* self, std::weak_ptr<char> alive) -> Task<void> {
        UsageView view;
        try {
            auto fetching = self->ports_.fetchUsage();
            view.snapshot = co_await std::move(fetching);
            view.phase = UsageView::Phase::loaded;
        } catch (...) {
            // An exception from the call or from the wait ends up here. view is new for each load,
            // so it has no snapshot and the section offers a retry.
            view.phase = UsageView::Phase::failed;
        }
        if (alive.expired()) {
            co_return;
        }
        // Uses the sign-in state of this moment: if the user signed out during the fetch, the
        // sign-in row stays even though figures arrived.
        self->usage_->show(self->signedIn_.value_or(false), view);
    };
    spawn(run(this, alive_), "cloud usage");
}

}  // namespace kestrova::settings_data
