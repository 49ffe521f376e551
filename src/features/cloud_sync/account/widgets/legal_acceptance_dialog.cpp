/*
 * Shows the legal documents for acceptance and records the answer with the account.
 * promptAndAcceptLegalDocuments drives the flow: it opens the dialog, turns the response into a
 * decision and, for an acceptance only, spawns recordAcceptance to store it. The rows of the
 * dialog open their documents through openLegalDocument, which reports failures as toasts and
 * leaves the dialog open. The dialog itself records nothing; it only responds.
 */
#include "features/cloud_sync/account/widgets/legal_acceptance_dialog.h"

#include "design/widgets/surfaces.h"

#include <glib.h>

#include <gtkmm/box.h>
#include <gtkmm/button.h>
#include <gtkmm/eventbox.h>
#include <gtkmm/image.h>
#include <gtkmm/scrolledwindow.h>
#include <gtkmm/separator.h>

#include "features/cloud_sync/account/auth_messages.h"
#include "features/cloud_sync/account/cloud_account.h"
#include "features/cloud_sync/account/widgets/account_styles.h"

namespace kestrova::cloud_account {

void openLegalDocument(const LegalLinkOpeners& openers, const std::string& url) {
    // The host as the address names it (user and port left out); no host for a relative or
    // host-less one. An address that is no URI at all is told as such.
    gchar* rawHost = nullptr;
    // Only the host is asked for; the null arguments skip the other parts of the address.
    if (!g_uri_split(url.c_str(), G_URI_FLAGS_NONE, nullptr, nullptr, &rawHost, nullptr, nullptr,
                     nullptr, nullptr, nullptr)) {
        openers.toast("Unable to open that legal document.", true);
        return;
    }
    // Copied before the free, because the split hands over a string that the caller must release.
    // Freeing null is allowed, so an address without a host needs no branch.
    const std::string host = rawHost != nullptr ? rawHost : "";
    g_free(rawHost);
    bool opened = false;
    // Only an https page is handed to a browser: a document address never runs a script or
    // opens a local file.
    if (isOpenableLegalUrl(url)) {
        // An opener that throws counts as one that opened nothing, so the user gets the same toast
        // and the exception does not reach the click handler.
        try {
            opened = openers.openUrl(url);
        } catch (const std::exception&) {
            opened = false;
        }
    }
    if (!opened) {
        // A relative address has no host and reads "Unable to open that page."; any other names
        // its host, without the path.
        openers.toast("Unable to open " + (host.empty() ? std::string("that page") : host) + ".",
                      true);
    }
}

LegalAcceptanceDialog::LegalAcceptanceDialog(Gtk::Window* parent, LegalAcceptanceStatus status,
                                             LegalLinkOpeners openers)
    : Gtk::Dialog("", true), openers_(std::move(openers)) {
    ensureAccountStyles();
    if (parent != nullptr) {
        set_transient_for(*parent);
    }
    set_default_size(440, -1);
    set_resizable(false);
    // The dialog stands on the design system's brushed, anodised surface.
    auto* anodized = Gtk::make_managed<design::AnodizedSurface>(18);
    auto* surface = Gtk::make_managed<Gtk::Box>(Gtk::ORIENTATION_VERTICAL, 12);
    surface->get_style_context()->add_class("account-anodized-content");
    surface->set_border_width(20);
    anodized->add(*surface);
    get_content_area()->pack_start(*anodized, Gtk::PACK_EXPAND_WIDGET);

    auto addLabel = [surface](const std::string& text, const char* cssClass) {
        auto* label = Gtk::make_managed<Gtk::Label>(text);
        label->set_xalign(0);
        label->set_line_wrap(true);
        label->set_max_width_chars(48);
        if (cssClass != nullptr) {
            label->get_style_context()->add_class(cssClass);
        }
        surface->pack_start(*label, Gtk::PACK_SHRINK);
    };
    addLabel("CLOUD SYNC", "account-overline");
    // A prior acceptance means the documents changed since. It selects the wording and adds the
    // "What changed" row, which shifts the others: Terms of Service is then row 1 and not row 0.
    const bool changed = status.hasPriorAcceptance;
    addLabel(changed ? "We've updated our terms" : "Terms for cloud sync", "account-heading");
    addLabel(changed ? "Accept them to keep syncing. Notes on this device aren't affected."
                     : "Accept them to turn on cloud sync. Notes on this device work either way.",
             nullptr);

    auto* card = Gtk::make_managed<Gtk::Box>(Gtk::ORIENTATION_VERTICAL, 0);
    if (changed) {
        addRow(*card, "What changed", "A summary of this update", openers_.legalUpdatesUrl);
    }
    addRow(*card, "Terms of Service", legalVersionText(status.termsVersion), status.termsUrl);
    addRow(*card, "Privacy Policy", legalVersionText(status.privacyVersion), status.privacyUrl);
    auto* scroller = Gtk::make_managed<Gtk::ScrolledWindow>();
    scroller->set_policy(Gtk::POLICY_NEVER, Gtk::POLICY_AUTOMATIC);
    scroller->set_propagate_natural_height(true);
    scroller->add(*card);
    surface->pack_start(*scroller, Gtk::PACK_EXPAND_WIDGET);

    agree_.set_label("I accept the Terms of Service and acknowledge the Privacy Policy.");
    // Any change of the tick removes the hint, since a hint to tick the box is out of date by
    // then.
    agree_.signal_toggled().connect([this] {
        hint_.hide();
        // "Accept" shows its active look only while the box is ticked.
        accept_.setSweeping(agree_.get_active());
    });
    surface->pack_start(agree_, Gtk::PACK_SHRINK);
    hint_.set_text("Tick the box to accept.");
    hint_.set_xalign(0);
    hint_.get_style_context()->add_class("account-error-text");
    // Keeps show_all_children at the end from showing the hint before submit has asked for the
    // tick.
    hint_.set_no_show_all(true);
    surface->pack_start(hint_, Gtk::PACK_SHRINK);

    auto* buttons = Gtk::make_managed<Gtk::Box>(Gtk::ORIENTATION_HORIZONTAL, 8);
    buttons->set_halign(Gtk::ALIGN_END);
    auto* notNow = Gtk::make_managed<Gtk::Button>("Not now");
    notNow->signal_clicked().connect([this] { response(Gtk::RESPONSE_CANCEL); });
    accept_.setOnPressed([this] { submit(); });  // always enabled: unticked, it asks for the tick
    accept_.set_name("legal-accept");
    buttons->pack_start(*notNow, Gtk::PACK_SHRINK);
    buttons->pack_start(accept_, Gtk::PACK_SHRINK);
    surface->pack_start(*buttons, Gtk::PACK_SHRINK);
    show_all_children();
}

void LegalAcceptanceDialog::addRow(Gtk::Box& card, const std::string& label,
                                   const std::string& subtitle, const std::string& url) {
    // No row yet means this is the first one, so separators stand between rows and not above them.
    if (!rowLabels_.empty()) {
        card.pack_start(*Gtk::make_managed<Gtk::Separator>(), Gtk::PACK_SHRINK);
    }
    // Taken before the push, so it is the position of this row in both lists. Labels and addresses
    // must be pushed together, or a row would open another row's document.
    const std::size_t index = rowLabels_.size();
    rowLabels_.push_back(label);
    rowUrls_.push_back(url);
    auto* row = Gtk::make_managed<Gtk::Button>();
    row->set_relief(Gtk::RELIEF_NONE);
    row->set_tooltip_text("Opens " + label);
    auto* line = Gtk::make_managed<Gtk::Box>(Gtk::ORIENTATION_HORIZONTAL, 8);
    auto* texts = Gtk::make_managed<Gtk::Box>(Gtk::ORIENTATION_VERTICAL, 2);
    auto* title = Gtk::make_managed<Gtk::Label>(label);
    title->set_xalign(0);
    auto* sub = Gtk::make_managed<Gtk::Label>(subtitle);
    sub->set_xalign(0);
    sub->get_style_context()->add_class("dim-label");
    texts->pack_start(*title, Gtk::PACK_SHRINK);
    texts->pack_start(*sub, Gtk::PACK_SHRINK);
    line->pack_start(*texts, Gtk::PACK_EXPAND_WIDGET);
    line->pack_start(*Gtk::make_managed<Gtk::Label>("Read"), Gtk::PACK_SHRINK);
    auto* arrow = Gtk::make_managed<Gtk::Image>();
    arrow->set_from_icon_name("go-next-symbolic", Gtk::ICON_SIZE_BUTTON);
    line->pack_start(*arrow, Gtk::PACK_SHRINK);
    row->add(*line);
    // Holds the index and not the address, so that a click and a direct call of openRow take the
    // same path.
    row->signal_clicked().connect([this, index] { openRow(index); });
    card.pack_start(*row, Gtk::PACK_SHRINK);
}

void LegalAcceptanceDialog::openRow(std::size_t index) {
    // An index past the last row is ignored.
    if (index < rowUrls_.size()) {
        openLegalDocument(openers_, rowUrls_[index]);
    }
}

// Hides the hint itself as well: setting the box to the state it already has emits no toggle, so
// the handler above would not run.
void LegalAcceptanceDialog::setAgreed(bool agreed) {
    agree_.set_active(agreed);
    hint_.hide();
}

// Without the tick it shows the hint and sends no response, which leaves the dialog open.
// RESPONSE_ACCEPT is sent from here alone, so it implies a ticked box.
void LegalAcceptanceDialog::submit() {
    if (!agree_.get_active()) {
        hint_.show();
        return;
    }
    response(Gtk::RESPONSE_ACCEPT);
}

void showLegalAcceptanceDialog(
    Gtk::Window* parent, const LegalAcceptanceStatus& status, LegalLinkOpeners openers,
    std::function<void(std::optional<cloud_sync::LegalAcceptancePromptDecision>)> done) {
    auto dialog = std::make_shared<LegalAcceptanceDialog>(parent, status, std::move(openers));
    // The handler holds the owner of the dialog it is connected to. That keeps the dialog alive
    // while it is open; the reset in the handler breaks the cycle.
    auto holder = std::make_shared<std::shared_ptr<LegalAcceptanceDialog>>(dialog);
    dialog->signal_response().connect([holder, done = std::move(done)](int response) {
        auto dialog = *holder;
        // A second response finds the holder empty, so `done` hears one decision at most.
        if (!dialog) {
            return;
        }
        holder->reset();
        dialog->hide();
        // Three outcomes: accepted, declined for "Not now", and none when the dialog is closed in
        // another way, such as by the window manager.
        std::optional<cloud_sync::LegalAcceptancePromptDecision> decision;
        if (response == Gtk::RESPONSE_ACCEPT) {
            decision = cloud_sync::LegalAcceptancePromptDecision::accepted;
        } else if (response == Gtk::RESPONSE_CANCEL) {
            decision = cloud_sync::LegalAcceptancePromptDecision::declined;
        }
        if (done) {
            done(decision);
        }
        // Carries the last reference of this handler to a later turn of the main loop, so the
        // dialog is not destroyed while it is still emitting the response.
        Glib::signal_idle().connect_once([dialog] {});
    });
    dialog->show();
}

namespace {

// Takes its arguments by value because it suspends while recording: references could be dangling
// when it resumes. A failure ends in a toast and `done(false)`.
Task<void> recordAcceptance(std::string source, std::shared_ptr<CloudAccount> account,
                            LegalLinkOpeners openers, bool showSuccessToast,
                            std::function<void(bool)> done) {
    bool recorded = false;
    try {
        auto accepting = account->acceptLegalDocuments(std::move(source));
        co_await std::move(accepting);
        recorded = true;
    } catch (const std::exception&) {
        openers.toast("Unable to record legal acceptance. Please try again.", true);
    }
    if (recorded && showSuccessToast) {
        openers.toast("Terms accepted. Cloud sync can resume.", false);
    }
    // Called outside the try block, so an exception from `done` is not mistaken for a failure to
    // record.
    if (done) {
        done(recorded);
    }
}

}  // namespace

void promptAndAcceptLegalDocuments(std::string source, Gtk::Window* parent,
                                   std::shared_ptr<CloudAccount> account,
                                   const LegalAcceptanceStatus& status, LegalLinkOpeners openers,
                                   bool showSuccessToast, std::function<void(bool)> done) {
    showLegalAcceptanceDialog(
        parent, status, openers,
        [source = std::move(source), account = std::move(account), openers, showSuccessToast,
         done = std::move(done)](std::optional<cloud_sync::LegalAcceptancePromptDecision> d) {
            // An empty decision compares unequal to accepted, so closing the dialog ends like "Not
            // now": `done(false)`, with no toast and nothing recorded.
            if (d != cloud_sync::LegalAcceptancePromptDecision::accepted) {
                if (done) {
                    done(false);
                }
                return;
            }
            // The captures are copied into the task, which can therefore outlast the dialog and
            // this handler.
            spawn(recordAcceptance(source, account, openers, showSuccessToast, done),
                  "legal acceptance");
        });
}

}  // namespace kestrova::cloud_account
