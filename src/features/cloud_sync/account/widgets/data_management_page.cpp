#include "features/cloud_sync/account/widgets/data_management_page.h"

#include <gtkmm/label.h>
#include <gtkmm/scrolledwindow.h>

#include "core/async/task.h"

namespace kestrova::cloud_account {
namespace {

Gtk::Button& actionRow(Gtk::Box& box, const std::string& title, const std::string& subtitle,
                       const char* cssClass, std::function<void()> action) {
    auto* button = Gtk::make_managed<Gtk::Button>();
    button->set_relief(Gtk::RELIEF_NONE);
    auto* texts = Gtk::make_managed<Gtk::Box>(Gtk::ORIENTATION_VERTICAL, 2);
    auto* t = Gtk::make_managed<Gtk::Label>(title);
    t->set_xalign(0);
    if (cssClass != nullptr) {
        t->get_style_context()->add_class(cssClass);
    }
    auto* s = Gtk::make_managed<Gtk::Label>(subtitle);
    s->set_xalign(0);
    s->get_style_context()->add_class("dim-label");
    texts->pack_start(*t, Gtk::PACK_SHRINK);
    texts->pack_start(*s, Gtk::PACK_SHRINK);
    button->add(*texts);
    button->signal_clicked().connect([action = std::move(action)] { action(); });
    box.pack_start(*button, Gtk::PACK_SHRINK);
    return *button;
}

Gtk::Label& sectionTitle(Gtk::Box& box, const std::string& text) {
    auto* label = Gtk::make_managed<Gtk::Label>();
    label->set_markup("<b>" + Glib::Markup::escape_text(text) + "</b>");
    label->set_xalign(0);
    box.pack_start(*label, Gtk::PACK_SHRINK);
    return *label;
}

}  // namespace

DataManagementPage::DataManagementPage(std::shared_ptr<CloudAccount> account,
                                       CloudSyncCardHooks cardHooks, DataManagementActions actions)
    : Gtk::Box(Gtk::ORIENTATION_VERTICAL, 0),
      account_(std::move(account)),
      actions_(std::move(actions)),
      card_(account_, std::move(cardHooks)) {
    ensureAccountStyles();
    pack_start(accountPageBar("Account", [this] { actions_.goBack(); }), Gtk::PACK_SHRINK);

    auto* body = Gtk::make_managed<Gtk::Box>(Gtk::ORIENTATION_VERTICAL, 16);
    body->set_border_width(16);
    body->set_halign(Gtk::ALIGN_CENTER);
    body->set_size_request(520, -1);
    body->pack_start(card_, Gtk::PACK_SHRINK);
    buildLeaveCard(*body);

    sectionTitle(*body, "Destructive actions");
    auto* notice = Gtk::make_managed<NoticeBox>(
        NoticeTone::error, "dialog-warning-symbolic",
        "These actions affect your cloud account or synced server data. Local notes and files "
        "stored on this device will remain unless you explicitly clear local data elsewhere.");
    body->pack_start(*notice, Gtk::PACK_SHRINK);
    sectionTitle(cloudActions_, "Cloud");
    firstDestructive_ = &actionRow(cloudActions_, "Clear Cloud Data",
                                   "Delete synced notes online and upload them again",
                                   "account-danger", [this] { actions_.clearCloudData(); });
    actionRow(cloudActions_, "Change Encryption Password",
              "Re-encrypt your cloud copy under a new password", nullptr,
              [this] { actions_.changeEncryptionPassword(); });
    actionRow(cloudActions_, "Delete Cloud Account",
              "Delete synced cloud data and the cloud account", "account-danger",
              [this] { actions_.deleteCloudAccount(); });
    body->pack_start(cloudActions_, Gtk::PACK_SHRINK);
    sectionTitle(signInRequired_, "Cloud");
    actionRow(signInRequired_, "Sign in required", "Sign in to manage destructive cloud actions",
              nullptr, [this] { actions_.toast("Sign in to manage your cloud account.", true); });
    body->pack_start(signInRequired_, Gtk::PACK_SHRINK);

    sectionTitle(*body, "This device");
    actionRow(*body, "Clear Local Data", "Remove every note and file on this device",
              "account-danger", [this] { actions_.clearLocalData(); });
    actionRow(*body, "Recover Database", "Keep the damaged database aside and start a fresh one",
              nullptr, [this] { actions_.recoverDatabase(); });

    auto* scroller = Gtk::make_managed<Gtk::ScrolledWindow>();
    scroller->set_policy(Gtk::POLICY_NEVER, Gtk::POLICY_AUTOMATIC);
    scroller->add(*body);
    pack_start(*scroller, Gtk::PACK_EXPAND_WIDGET);
    cloudActions_.set_no_show_all(true);
    signInRequired_.set_no_show_all(true);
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
    auto* permanently = Gtk::make_managed<Gtk::Button>("Leave cloud sync permanently");
    permanently->get_style_context()->add_class("destructive-action");
    permanently->signal_clicked().connect([this] {
        // The destructive actions are further down this page.
        if (firstDestructive_ != nullptr) {
            firstDestructive_->grab_focus();
        }
    });
    leaveButtons_.pack_start(*permanently, Gtk::PACK_SHRINK);
    auto* note = Gtk::make_managed<Gtk::Label>(
        "This opens the destructive actions screen, where you can delete your cloud account and "
        "synced cloud data. Local notes and files on this device will remain.");
    note->set_xalign(0);
    note->set_line_wrap(true);
    note->get_style_context()->add_class("dim-label");
    leaveButtons_.pack_start(*note, Gtk::PACK_SHRINK);
    leaveButtons_.set_no_show_all(true);
    leave->pack_start(leaveButtons_, Gtk::PACK_SHRINK);
    body.pack_start(*leave, Gtk::PACK_SHRINK);
    enabledWhenBuilt_ = account_->state().cloudSyncEnabled;
}

void DataManagementPage::disableSync() {
    const bool wasOn = enabledWhenBuilt_.value_or(true);
    auto run = [](std::shared_ptr<CloudAccount> account, DataManagementActions actions, bool wasOn,
                  std::weak_ptr<char> alive) -> Task<void> {
        try {
            auto writing = account->setCloudSyncEnabled(false);
            co_await std::move(writing);
        } catch (const std::exception&) {
            if (!alive.expired()) {
                actions.toast("Cloud sync stopped, but the setting could not be saved.", true);
            }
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
    disable_.set_label(enabled.value_or(true) ? "Disable sync on this device"
                                              : "Sync already disabled on this device");
    disable_.set_sensitive(enabled.has_value());
    cloudActions_.set_visible(signedIn);
    cloudActions_.show_all_children();
    signInRequired_.set_visible(!signedIn);
    signInRequired_.show_all_children();
}

}  // namespace kestrova::cloud_account
