/*
 * Builds two pages that change their content with the sign-in state. Each subscribes to the
 * account in its constructor, calls refresh() for the starting state and unsubscribes in its
 * destructor, because the listener captures this. The first page rebuilds its rows on a change and
 * hands clicks to the hooks it was given; the second keeps its signed-in and signed-out parts and
 * toggles which one is visible. A null account counts as signed out and is not subscribed to.
 */
#include "features/settings_screen/data_hub/ui/cloud_account_screens.h"

#include <gtkmm/image.h>
#include <gtkmm/label.h>

namespace kestrova::settings_data {
namespace {

Gtk::Label& wrapped(Gtk::Box& box, const std::string& text, bool muted = false) {
    auto* label = Gtk::make_managed<Gtk::Label>(text);
    label->set_xalign(0);
    label->set_line_wrap(true);
    if (muted) {
        label->get_style_context()->add_class("dim-label");
    }
    box.pack_start(*label, Gtk::PACK_SHRINK);
    return *label;
}

}  // namespace

DestructiveActionsScreen::DestructiveActionsScreen(
    std::shared_ptr<cloud_account::CloudAccount> account, DestructiveActionsHooks hooks,
    std::function<void()> onBack)
    : HubPage("Destructive actions", std::move(onBack)),
      account_(std::move(account)),
      hooks_(std::move(hooks)) {
    tintedBox(body(), HubAccent::red,
              "These actions affect your cloud account or synced server data. Local notes and "
              "files stored on this device will remain unless you explicitly clear local data "
              "elsewhere.");
    body().pack_start(section_, Gtk::PACK_SHRINK);
    if (account_) {
        listener_ =
            account_->listen([this](const cloud_account::CloudAccountState&) { refresh(); });
    }
    refresh();
}

DestructiveActionsScreen::~DestructiveActionsScreen() {
    if (account_) {
        account_->unlisten(listener_);
    }
}

// Looks up with find(), so asking for a title that isn't shown gives null and adds no empty entry
// to rows_. The pointer is good only until refresh() next rebuilds the section.
Gtk::Button* DestructiveActionsScreen::row(const std::string& title) {
    const auto found = rows_.find(title);
    return found == rows_.end() ? nullptr : found->second;
}

void DestructiveActionsScreen::refresh() {
    const bool signedIn = account_ && account_->state().signedIn();
    // signedIn_ starts unset, and an unset optional differs from both true and false, so the first
    // call always builds. Later calls return here unless the state flipped, so other account
    // events keep the existing buttons.
    if (signedIn_ == signedIn) {
        return;
    }
    signedIn_ = signedIn;
    for (Gtk::Widget* child : section_.get_children()) {
        section_.remove(*child);  // managed: destroyed on removal
    }
    // The buttons went with their section, so the old pointers must go too. After a sign-out the
    // map holds just "Sign in required".
    rows_.clear();
    auto* cloud = Gtk::make_managed<HubSection>("Cloud");
    if (signedIn) {
        rows_["Clear Cloud Data"] =
            &cloud->addRow("weather-overcast-symbolic", "Clear Cloud Data",
                           "Delete synced notes online and upload them again", HubAccent::red,
                           [this] { hooks_.openClearCloudData(); });
        rows_["Delete Cloud Account"] =
            &cloud->addRow("user-trash-symbolic", "Delete Cloud Account",
                           "Delete synced cloud data and the cloud account", HubAccent::red,
                           [this] { hooks_.openDeleteCloudAccount(); });
    } else {
        rows_["Sign in required"] =
            &cloud->addRow("weather-overcast-symbolic", "Sign in required",
                           "Sign in to manage destructive cloud actions", HubAccent::orange,
                           [this] { hooks_.toast("Sign in to manage your cloud account.", true); });
    }
    section_.pack_start(*cloud, Gtk::PACK_SHRINK);
    // New widgets start hidden in GTK 3, and a rebuild can come long after the page was first
    // shown.
    section_.show_all();
}

DeleteCloudAccountDetailScreen::DeleteCloudAccountDetailScreen(
    std::shared_ptr<cloud_account::CloudAccount> account, std::function<void()> deleteAccount,
    std::function<void()> onBack)
    : HubPage("Delete Cloud Account", std::move(onBack)), account_(std::move(account)) {
    auto* panel = Gtk::make_managed<Gtk::Box>(Gtk::ORIENTATION_VERTICAL, 12);
    panel->get_style_context()->add_class("hub-panel");
    auto* head = Gtk::make_managed<Gtk::Box>(Gtk::ORIENTATION_HORIZONTAL, 10);
    auto* icon = Gtk::make_managed<Gtk::Image>();
    icon->set_from_icon_name("user-trash-symbolic", Gtk::ICON_SIZE_DND);
    icon->set_pixel_size(30);
    icon->get_style_context()->add_class("hub-red");
    auto* title = Gtk::make_managed<Gtk::Label>("Delete cloud account & synced data");
    title->get_style_context()->add_class("hub-title");
    head->pack_start(*icon, Gtk::PACK_SHRINK);
    head->pack_start(*title, Gtk::PACK_SHRINK);
    panel->pack_start(*head, Gtk::PACK_SHRINK);
    wrapped(*panel,
            "This permanently deletes your Kestrova cloud account and synced cloud data. Notes "
            "and files stored locally on this device will remain.");
    wrapped(*panel,
            "If you sign in again later, cloud sync will start fresh and your local data can be "
            "uploaded again.",
            true);
    tintedBox(signedInPart_, HubAccent::red,
              "This action cannot be undone. Your local data stays on this device, but the cloud "
              "account and synced cloud data will be permanently deleted.");
    button_ = &accentButton(signedInPart_, HubAccent::red, "user-trash-symbolic",
                            "Delete Cloud Account & Synced Data");
    // The callback moves into the click handler, and an empty one makes the click do nothing.
    button_->signal_clicked().connect([deleteAccount = std::move(deleteAccount)] {
        if (deleteAccount) {
            deleteAccount();
        }
    });
    // Keeps a show_all() on the page, as when it is pushed, from revealing the signed-in and
    // signed-out parts together; refresh() alone decides between them.
    signedInPart_.set_no_show_all(true);
    panel->pack_start(signedInPart_, Gtk::PACK_SHRINK);
    signedOutText_.set_text("Sign in to delete your cloud account.");
    signedOutText_.set_xalign(0);
    signedOutText_.set_no_show_all(true);
    panel->pack_start(signedOutText_, Gtk::PACK_SHRINK);
    body().pack_start(*panel, Gtk::PACK_SHRINK);
    if (account_) {
        listener_ =
            account_->listen([this](const cloud_account::CloudAccountState&) { refresh(); });
    }
    refresh();
}

DeleteCloudAccountDetailScreen::~DeleteCloudAccountDetailScreen() {
    if (account_) {
        account_->unlisten(listener_);
    }
}

// get_visible() reads the box's own flag, so this follows the last refresh() even while the page
// isn't on screen.
Gtk::Button* DeleteCloudAccountDetailScreen::deleteButton() {
    return signedInPart_.get_visible() ? button_ : nullptr;
}

bool DeleteCloudAccountDetailScreen::signedOutTextShown() const {
    return signedOutText_.get_visible();
}

void DeleteCloudAccountDetailScreen::refresh() {
    const bool signedIn = account_ && account_->state().signedIn();
    signedInPart_.set_visible(signedIn);
    // The no-show-all flag on the box also stops an outer show_all() from reaching its children,
    // so they are shown here. They appear only when the box itself is visible.
    signedInPart_.show_all_children();
    signedOutText_.set_visible(!signedIn);
}

}  // namespace kestrova::settings_data
