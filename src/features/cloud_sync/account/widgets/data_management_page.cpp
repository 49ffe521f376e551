/*
 * Shows a scrolling account page that hosts a CloudSyncCard above a section for leaving cloud
 * sync. Both listen to the same account separately, so a change made in one reaches the other
 * through the account's state and not by direct calls. The page's refresh() adapts the leaving
 * section to the sign-in state and the sync setting, and disableSync() writes the setting
 * asynchronously and reports the outcome in a toast.
 */
#include "features/cloud_sync/account/widgets/data_management_page.h"

#include <gtkmm/label.h>
#include <gtkmm/scrolledwindow.h>

#include "core/async/task.h"

namespace kestrova::cloud_account {
namespace {

// The text is escaped because it is placed inside markup, so callers pass plain text. The box owns
// the label.
Gtk::Label& sectionTitle(Gtk::Box& box, const std::string& text) {
    auto* label = Gtk::make_managed<Gtk::Label>();
    label->set_markup("<b>" + Glib::Markup::escape_text(text) + "</b>");
    label->set_xalign(0);
    box.pack_start(*label, Gtk::PACK_SHRINK);
    return *label;
}

}  // namespace

// The account parameter has been moved from by the time card_ is built, so the card receives the
// account_ member. That requires account_ to be declared before card_ in the class, since members
// are initialised in declaration order.
DataManagementPage::DataManagementPage(std::shared_ptr<CloudAccount> account,
                                       CloudSyncCardHooks cardHooks, DataManagementActions actions)
    : Gtk::Box(Gtk::ORIENTATION_VERTICAL, 0),
      account_(std::move(account)),
      actions_(std::move(actions)),
      card_(account_, std::move(cardHooks)) {
    ensureAccountStyles();
    pack_start(accountPageBar("Cloud account", [this] { actions_.goBack(); }), Gtk::PACK_SHRINK);

    auto* body = Gtk::make_managed<Gtk::Box>(Gtk::ORIENTATION_VERTICAL, 16);
    body->set_border_width(16);
    body->set_halign(Gtk::ALIGN_CENTER);
    body->set_size_request(520, -1);
    body->pack_start(card_, Gtk::PACK_SHRINK);
    buildLeaveCard(*body);

    auto* scroller = Gtk::make_managed<Gtk::ScrolledWindow>();
    // No horizontal scrolling, so the page cannot become narrower than its content's minimum
    // width; only the height scrolls.
    scroller->set_policy(Gtk::POLICY_NEVER, Gtk::POLICY_AUTOMATIC);
    scroller->add(*body);
    pack_start(*scroller, Gtk::PACK_EXPAND_WIDGET);
    show_all();
    listener_ = account_->listen([this](const CloudAccountState&) { refresh(); });
    refresh();
}

void DataManagementPage::buildLeaveCard(Gtk::Box& body) {
    auto* leave = Gtk::make_managed<Gtk::Box>(Gtk::ORIENTATION_VERTICAL, 8);
    leave->get_style_context()->add_class("account-card");
    sectionTitle(*leave, "Leave cloud sync");
    leaveText_.set_xalign(0);
    leaveText_.set_line_wrap(true);
    leave->pack_start(leaveText_, Gtk::PACK_SHRINK);
    auto* muted = Gtk::make_managed<Gtk::Label>(
        "Deleting the cloud account removes synced cloud data and the cloud account itself. Local "
        "notes and files stored on this device will remain.");
    muted->set_xalign(0);
    muted->set_line_wrap(true);
    muted->get_style_context()->add_class("dim-label");
    leave->pack_start(*muted, Gtk::PACK_SHRINK);
    disable_.signal_clicked().connect([this] { disableSync(); });
    leaveButtons_.pack_start(disable_, Gtk::PACK_SHRINK);
    // GTK's standard style for a dangerous action. The button itself deletes nothing, it only
    // calls the hook that opens the other screen.
    permanently_.get_style_context()->add_class("destructive-action");
    permanently_.signal_clicked().connect([this] { actions_.openDestructiveActions(); });
    leaveButtons_.pack_start(permanently_, Gtk::PACK_SHRINK);
    auto* note = Gtk::make_managed<Gtk::Label>(
        "This opens the destructive actions screen, where you can delete your cloud account and "
        "synced cloud data. Local notes and files on this device will remain.");
    note->set_xalign(0);
    note->set_line_wrap(true);
    note->get_style_context()->add_class("dim-label");
    leaveButtons_.pack_start(*note, Gtk::PACK_SHRINK);
    // Keeps the constructor's show_all() from showing the buttons while signed out; refresh()
    // decides on them and shows their children.
    leaveButtons_.set_no_show_all(true);
    leave->pack_start(leaveButtons_, Gtk::PACK_SHRINK);
    body.pack_start(*leave, Gtk::PACK_SHRINK);
    // Read once, here; refresh() leaves it alone. Its only use in disableSync() is to choose the
    // wording of the success toast.
    enabledWhenBuilt_ = account_->state().cloudSyncEnabled;
}

void DataManagementPage::disableSync() {
    // An unknown setting counts as on, as it does for the button's label in refresh().
    const bool wasOn = enabledWhenBuilt_.value_or(true);
    // The account, the actions and the weak pointer are passed by value into the coroutine's
    // frame, so the write can finish after the page is destroyed. It then ends without a toast.
    auto run = [](std::shared_ptr<CloudAccount> account, DataManagementActions actions, bool wasOn,
                  std::weak_ptr<char> alive) -> Task<void> {
        try {
            auto writing = account->setCloudSyncEnabled(false);
            co_await std::move(writing);
        } catch (const std::exception&) {
            if (!alive.expired()) {
                actions.toast("Cloud sync stopped, but the setting could not be saved.", true);
            }
            // Leaves here so that a failed write is not followed by the success toast.
            co_return;
        }
        if (!alive.expired()) {
            actions.toast(wasOn ? "Cloud sync disabled on this device."
                                : "Cloud sync is already disabled on this device.",
                          false);
        }
    };
    spawn(run(account_, actions_, wasOn, alive_), "disable cloud sync");
}

DataManagementPage::~DataManagementPage() {
    // The listener holds a bare this and the account may outlive the page, so it must be removed.
    // The card removes its own.
    account_->unlisten(listener_);
}

void DataManagementPage::refresh() {
    const bool signedIn = account_->state().signedIn();
    leaveText_.set_text(signedIn ? "Cloud sync is optional. If you no longer want to use Kestrova "
                                   "cloud sync, you can turn it off on this device or permanently "
                                   "delete your cloud account and synced data."
                                 : "Sign in to manage your cloud account and synced data.");
    leaveButtons_.set_visible(signedIn);
    leaveButtons_.show_all_children();
    const auto enabled = account_->state().cloudSyncEnabled;
    // Three cases: no value yet gives the "Disable" label on an insensitive button, true gives the
    // same label on a usable one, and false gives the "already disabled" label, still clickable.
    disable_.set_label(enabled.value_or(true) ? "Disable sync on this device"
                                              : "Sync already disabled on this device");
    disable_.set_sensitive(enabled.has_value());
}

}  // namespace kestrova::cloud_account
