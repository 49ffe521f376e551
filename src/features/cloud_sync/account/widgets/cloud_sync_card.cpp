/*
 * Builds the cloud sync card and repaints it when the account or the sync indicator reports a
 * change. The constructor lays out the sections once, subscribes, then calls refresh(), which sets
 * texts, visibility and sensitivity from the account state, the indicator and the stored policy.
 * User input goes the other way: the switch starts an asynchronous write through the account, and
 * a policy button stores its name in the preferences. The flag updating_ keeps changes made by
 * refresh() from passing as user input, and alive_ lets work that outlasts the card skip its
 * toasts.
 */
#include "features/cloud_sync/account/widgets/cloud_sync_card.h"

#include <gtkmm/image.h>
#include <gtkmm/separator.h>

#include "core/async/task.h"
#include "features/cloud_sync/account/sync_indicator_rules.h"

namespace kestrova::cloud_account {

using cloud_sync::MediaDownloadPolicy;

// With null preferences or no stored value, the optional is empty, equals neither name and falls
// through to wifiOnly. The match is case-sensitive, so "Always" also gives wifiOnly. The names
// must stay the same as those in the constructor's choices table, which is what gets written.
MediaDownloadPolicy readMediaDownloadPolicy(const PreferencesStore* preferences) {
    const auto stored =
        preferences != nullptr ? preferences->getString(kMediaDownloadPolicyKey) : std::nullopt;
    if (stored == "always") {
        return MediaDownloadPolicy::always;
    }
    if (stored == "onDemand") {
        return MediaDownloadPolicy::onDemand;
    }
    return MediaDownloadPolicy::wifiOnly;
}

std::string mediaDownloadPolicyDescription(MediaDownloadPolicy policy) {
    // There is no default case, so a compiler can warn when an enumerator is added. An unhandled
    // value would get the Wi-Fi text below.
    switch (policy) {
        case MediaDownloadPolicy::always:
            return "Files from your other devices download in the background on any network, "
                   "mobile data included.";
        case MediaDownloadPolicy::onDemand:
            return "Files download only when you open the note they are in.";
        case MediaDownloadPolicy::wifiOnly:
            break;
    }
    return "Files from your other devices download in the background on Wi-Fi, so they are here "
           "offline.";
}

namespace {

// Appends a left-aligned, wrapping label that the box owns, so the returned reference is good only
// while the label stays in its box. The text is taken as plain text; a caller that wants markup
// sets it on the returned label.
Gtk::Label& label(Gtk::Box& box, const std::string& text, const char* cssClass = nullptr) {
    auto* l = Gtk::make_managed<Gtk::Label>(text);
    l->set_xalign(0);
    l->set_line_wrap(true);
    if (cssClass != nullptr) {
        l->get_style_context()->add_class(cssClass);
    }
    box.pack_start(*l, Gtk::PACK_SHRINK);
    return *l;
}

}  // namespace

CloudSyncCard::CloudSyncCard(std::shared_ptr<CloudAccount> account, CloudSyncCardHooks hooks)
    : Gtk::Box(Gtk::ORIENTATION_VERTICAL, 12),
      account_(std::move(account)),
      hooks_(std::move(hooks)) {
    ensureAccountStyles();
    get_style_context()->add_class("account-card");

    auto* header = Gtk::make_managed<Gtk::Box>(Gtk::ORIENTATION_HORIZONTAL, 12);
    auto* icon = Gtk::make_managed<Gtk::Image>();
    icon->set_from_icon_name("emblem-synchronizing-symbolic", Gtk::ICON_SIZE_DND);
    icon->set_pixel_size(32);
    header->pack_start(*icon, Gtk::PACK_SHRINK);
    auto* titles = Gtk::make_managed<Gtk::Box>(Gtk::ORIENTATION_VERTICAL, 2);
    label(*titles, "").set_markup("<span size='large' weight='bold'>Cloud Sync</span>");
    label(*titles, "Backup and sync", "dim-label");
    header->pack_start(*titles, Gtk::PACK_EXPAND_WIDGET);
    pill_.get_style_context()->add_class("account-notice");
    pill_.set_valign(Gtk::ALIGN_CENTER);
    header->pack_start(pill_, Gtk::PACK_SHRINK);
    pack_start(*header, Gtk::PACK_SHRINK);
    pack_start(*Gtk::make_managed<Gtk::Separator>(), Gtk::PACK_SHRINK);

    auto* switchRow = Gtk::make_managed<Gtk::Box>(Gtk::ORIENTATION_HORIZONTAL, 12);
    auto* switchTexts = Gtk::make_managed<Gtk::Box>(Gtk::ORIENTATION_VERTICAL, 2);
    label(*switchTexts, "Enable cloud sync");
    label(*switchTexts, "Turns uploads and downloads on or off.", "dim-label");
    switchRow->pack_start(*switchTexts, Gtk::PACK_EXPAND_WIDGET);
    switch_.set_name("cloud-sync-switch");
    switch_.set_valign(Gtk::ALIGN_CENTER);
    // The active property changes on a user's click and also on set_active() in refresh(), so
    // onSwitch() has to tell the two apart through updating_.
    switch_.property_active().signal_changed().connect([this] { onSwitch(); });
    switchRow->pack_start(switch_, Gtk::PACK_SHRINK);
    pack_start(*switchRow, Gtk::PACK_SHRINK);

    label(policy_, "Download attachments");
    auto* segments = Gtk::make_managed<Gtk::Box>(Gtk::ORIENTATION_HORIZONTAL, 0);
    segments->get_style_context()->add_class("linked");
    // The app's segmented look: the chosen policy stands out.
    segments->get_style_context()->add_class("kv-segmented");
    segments->set_name("media-download-policy");
    // One shared group makes the three buttons exclusive: activating one releases the others, and
    // refresh() needs to activate only the stored choice.
    always_.join_group(wifiOnly_);
    onDemand_.join_group(wifiOnly_);
    const std::pair<Gtk::RadioButton*, const char*> choices[] = {
        {&wifiOnly_, "wifiOnly"}, {&always_, "always"}, {&onDemand_, "onDemand"}};
    for (const auto& [button, name] : choices) {
        button->set_mode(false);  // drawn as a segment, without a check mark
        segments->pack_start(*button, Gtk::PACK_SHRINK);
        // A structured binding cannot be captured directly in C++17, hence the init-captures. The
        // name is copied into a string that the handler owns.
        button->signal_toggled().connect([this, button = button, name = std::string(name)] {
            // One click toggles two buttons, the released one and the chosen one. Going from Wi-Fi
            // only to Always, wifiOnly_ is inactive and returns here, while always_ goes on and
            // stores "always". Toggles caused by refresh() stop here too, so a repaint never
            // writes the preference.
            if (updating_ || !button->get_active()) {
                return;
            }
            if (PreferencesStore* prefs = hooks_.preferences()) {
                prefs->setString(kMediaDownloadPolicyKey, name);
            }
            // Reads the policy back from the store, so the description follows what was saved.
            // Without a store nothing was saved, and the selection falls back to Wi-Fi only. The
            // hook runs after the write, so whoever it tells can already read the new policy.
            refresh();
            hooks_.policyChanged();
        });
    }
    policy_.pack_start(*segments, Gtk::PACK_SHRINK);
    policyDescription_.set_xalign(0);
    policyDescription_.set_line_wrap(true);
    policyDescription_.get_style_context()->add_class("dim-label");
    policy_.pack_start(policyDescription_, Gtk::PACK_SHRINK);
    pack_start(policy_, Gtk::PACK_SHRINK);

    status_.set_xalign(0);
    status_.set_line_wrap(true);
    pack_start(status_, Gtk::PACK_SHRINK);
    syncNow_.set_halign(Gtk::ALIGN_START);
    syncNow_.signal_clicked().connect([this] {
        // This hook has no default, so it may be empty and is checked. The hooks called without a
        // check start with a do-nothing default in CloudSyncCardHooks; setting one of those to an
        // empty function would make its call throw.
        if (hooks_.syncNow) {
            hooks_.syncNow();
        }
    });
    pack_start(syncNow_, Gtk::PACK_SHRINK);

    termsNotice_.get_style_context()->add_class("account-notice");
    termsNotice_.get_style_context()->add_class("account-offer");
    label(termsNotice_, "Accept the terms to continue.");
    auto* review = Gtk::make_managed<Gtk::Button>("Review and accept");
    review->set_halign(Gtk::ALIGN_START);
    review->signal_clicked().connect([this] { reviewTerms(); });
    termsNotice_.pack_start(*review, Gtk::PACK_SHRINK);
    pack_start(termsNotice_, Gtk::PACK_SHRINK);

    verifyNotice_.get_style_context()->add_class("account-notice");
    verifyNotice_.get_style_context()->add_class("account-offer");
    label(verifyNotice_, "Could not verify the current terms.");
    label(verifyNotice_, "Sync stays paused until the app can verify the latest terms.");
    auto* retry = Gtk::make_managed<Gtk::Button>("Retry legal check");
    retry->set_halign(Gtk::ALIGN_START);
    // Changes nothing on the card itself: the notice stays until a refresh() finds a different
    // legal gate.
    retry->signal_clicked().connect([this] { account_->refreshLegalStatus(); });
    verifyNotice_.pack_start(*retry, Gtk::PACK_SHRINK);
    pack_start(verifyNotice_, Gtk::PACK_SHRINK);

    auto* lock = Gtk::make_managed<Gtk::Box>(Gtk::ORIENTATION_HORIZONTAL, 6);
    auto* lockIcon = Gtk::make_managed<Gtk::Image>();
    lockIcon->set_from_icon_name("changes-prevent-symbolic", Gtk::ICON_SIZE_BUTTON);
    lock->pack_start(*lockIcon, Gtk::PACK_SHRINK);
    label(*lock, "Encrypted before upload", "dim-label");
    pack_start(*lock, Gtk::PACK_SHRINK);

    // The signed-in account: a round person avatar, "Signed in" over the address. No check mark:
    // beside "Disabled" or a failure it would read as all synced.
    badge_.get_style_context()->add_class("account-badge");
    auto* avatar = Gtk::make_managed<Gtk::Box>(Gtk::ORIENTATION_HORIZONTAL, 0);
    avatar->get_style_context()->add_class("account-avatar");
    avatar->set_size_request(44, 44);
    avatar->set_valign(Gtk::ALIGN_CENTER);
    badgeAvatar_.set_from_icon_name("avatar-default-symbolic", Gtk::ICON_SIZE_LARGE_TOOLBAR);
    badgeAvatar_.set_pixel_size(24);
    avatar->set_center_widget(badgeAvatar_);
    badge_.pack_start(*avatar, Gtk::PACK_SHRINK);
    auto* who = Gtk::make_managed<Gtk::Box>(Gtk::ORIENTATION_VERTICAL, 2);
    who->set_valign(Gtk::ALIGN_CENTER);
    label(*who, "Signed in", "account-badge-caption");
    badgeEmail_.set_xalign(0);
    badgeEmail_.set_line_wrap(true);
    badgeEmail_.set_line_wrap_mode(Pango::WRAP_WORD_CHAR);  // an address has no spaces to break at
    who->pack_start(badgeEmail_, Gtk::PACK_SHRINK);
    badge_.pack_start(*who, Gtk::PACK_EXPAND_WIDGET);
    pack_start(badge_, Gtk::PACK_SHRINK);
    accountButton_.set_size_request(-1, 44);
    accountButton_.signal_clicked().connect([this] { hooks_.openSignIn(); });
    pack_start(accountButton_, Gtk::PACK_SHRINK);

    // These parts depend on state, so the show_all() below must pass them by. It then skips their
    // children as well, which is why refresh() calls show_all_children() on the boxes among them.
    for (Gtk::Widget* w : std::initializer_list<Gtk::Widget*>{&policy_, &termsNotice_,
                                                              &verifyNotice_, &badge_, &syncNow_}) {
        w->set_no_show_all(true);
    }
    show_all();
    // The listener holds a bare this, so the destructor has to remove it. Subscribing comes after
    // the layout, when the widgets that refresh() touches are in place.
    listener_ = account_->listen([this](const CloudAccountState&) { refresh(); });
    if (hooks_.watchIndicator) {
        indicatorWatch_ = hooks_.watchIndicator([this] { refresh(); });
    }
    // Paints the first state directly, without relying on a notification to arrive.
    refresh();
}

// The account is shared and can outlive the card; a listener left behind would call refresh() on a
// destroyed object. The indicator subscription needs no line here, as it ends with its member.
CloudSyncCard::~CloudSyncCard() {
    account_->unlisten(listener_);
}

void CloudSyncCard::refresh() {
    const CloudAccountState& s = account_->state();
    // Held until the last line of refresh(), because set_active() on the switch and the policy
    // buttons fires their handlers at once. A return added in between must clear it too, or the
    // card would go on ignoring clicks.
    updating_ = true;
    const cloud_sync::SyncIndicatorState indicator =
        hooks_.indicator ? hooks_.indicator() : cloud_sync::SyncIndicatorState{};
    const auto texts = cloudSyncCardTexts(s, indicator);
    pill_.set_text(texts.pill);
    auto style = pill_.get_style_context();
    // The label keeps its classes between calls, so all three are removed before one is added;
    // otherwise a pill going from "Connected" to "Action required" would carry both styles.
    style->remove_class("account-success");
    style->remove_class("account-offer");
    style->remove_class("account-info");
    // The style is chosen by the pill's exact words, so rewording them in cloudSyncCardTexts()
    // means changing these comparisons as well. Any other text gets the info style.
    style->add_class(texts.pill == "Connected"         ? "account-success"
                     : texts.pill == "Action required" ? "account-offer"
                                                       : "account-info");
    // An unknown setting is drawn as on, but the switch is insensitive until a value exists. So no
    // value gives on and locked, false gives off and usable, and the policy section is hidden only
    // for a known false.
    const bool enabled = s.cloudSyncEnabled.value_or(true);
    switch_.set_active(enabled);
    switch_.set_sensitive(s.cloudSyncEnabled.has_value());
    policy_.set_visible(enabled);
    policy_.show_all_children();
    const auto policy = readMediaDownloadPolicy(hooks_.preferences());
    (policy == MediaDownloadPolicy::always     ? always_
     : policy == MediaDownloadPolicy::onDemand ? onDemand_
                                               : wifiOnly_)
        .set_active(true);
    policyDescription_.set_text(mediaDownloadPolicyDescription(policy));
    status_.set_text(texts.status);
    // What the status asks of the user is one click away, on this card.
    syncNow_.set_visible(hooks_.syncNow && offersSyncNow(s, indicator));
    const auto gate = s.legalGate();
    // The status must be present as well, because reviewTerms() returns without a prompt when it
    // is missing and the button would then do nothing.
    termsNotice_.set_visible(s.signedIn() &&
                             gate == cloud_sync::CloudSyncLegalGate::acceptanceRequired &&
                             s.legal.status.has_value());
    termsNotice_.show_all_children();
    verifyNotice_.set_visible(s.signedIn() && gate == cloud_sync::CloudSyncLegalGate::unavailable);
    verifyNotice_.show_all_children();
    // The badge needs an address to show, while the button's label below depends on signedIn()
    // alone.
    const bool hasEmail = s.user && !s.user->email.empty();
    badge_.set_visible(hasEmail);
    badge_.show_all_children();
    if (hasEmail) {
        // The address goes into markup, so it is escaped; a bare ampersand in it would make the
        // markup invalid.
        badgeEmail_.set_markup("<span weight='semibold'>" +
                               Glib::Markup::escape_text(s.user->email) + "</span>");
    }
    accountButton_.set_label(s.signedIn() ? "Manage Account" : "Sign In to Cloud Sync");
    updating_ = false;
}

void CloudSyncCard::onSwitch() {
    if (updating_) {
        return;
    }
    const bool enabled = switch_.get_active();
    // The lambda captures nothing and takes its data by value. A coroutine keeps its parameters in
    // its own frame, but a captured value would live in the local lambda, which is gone once
    // onSwitch() returns. The shared pointer also keeps the account alive during the write.
    auto run = [](std::shared_ptr<CloudAccount> account, bool on, LegalLinkOpeners openers,
                  std::weak_ptr<char> alive) -> Task<void> {
        try {
            auto writing = account->setCloudSyncEnabled(on);
            co_await std::move(writing);
            // The card may have been destroyed while the write was pending. The weak pointer
            // expires with alive_, and the outcome then goes unannounced.
            if (!alive.expired()) {
                openers.toast(on ? "Cloud sync turned on." : "Cloud sync turned off.", false);
            }
        } catch (const std::exception& error) {
            // Off still holds for this run; the user learns the switch was not saved.
            if (!alive.expired()) {
                openers.toast(on ? "Couldn't turn cloud sync on. Please try again."
                                 : "Cloud sync stopped, but the setting could not be saved.",
                              true);
            }
        }
    };
    spawn(run(account_, enabled, hooks_.openers, alive_), "cloud sync switch");
}

void CloudSyncCard::reviewTerms() {
    const auto& status = account_->state().legal.status;
    if (!status) {
        return;
    }
    // Null when the topmost ancestor is not a window, for instance while the card is not yet
    // placed in one.
    auto* window = dynamic_cast<Gtk::Window*>(get_toplevel());
    std::weak_ptr<char> alive = alive_;
    auto openers = hooks_.openers;
    promptAndAcceptLegalDocuments("settings_screen", window, account_, *status, openers, true,
                                  [alive, openers](bool accepted) {
                                      if (!accepted && !alive.expired()) {
                                          openers.toast(
                                              "Sync stays off until you accept the terms.", true);
                                      }
                                  });
}

}  // namespace kestrova::cloud_account
