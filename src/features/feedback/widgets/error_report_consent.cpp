/*
 * Asks the user for consent to error reports, shows the text those reports would carry and lets
 * the answer be changed later. The preview, the modal dialog and the settings section work on one
 * shared reporter, which holds the consent and the preview text, while the widgets keep display
 * state. A button press or a switch flip ends in a call on the reporter, and changes come back
 * through view listeners that read it again. Those listeners capture their widget, so its
 * destructor has to take them off. A null reporter is accepted: the views still build, with
 * fallback text and nothing to store.
 */
#include "features/feedback/widgets/error_report_consent.h"

#include <gtkmm/dialog.h>
#include <gtkmm/scrolledwindow.h>
#include <gtkmm/separator.h>

namespace kestrova::feedback {
namespace {

Gtk::Label* wrapped(const char* text, bool small = false) {
    auto* label = Gtk::make_managed<Gtk::Label>(text);
    label->set_line_wrap(true);
    label->set_xalign(0);
    label->set_max_width_chars(60);
    if (small) {
        // The markup replaces the plain text set above, so the text is escaped first: a "<" or "&"
        // in it would otherwise be parsed as markup.
        label->get_style_context()->add_class("dim-label");
        label->set_markup(std::string("<small>") + Glib::Markup::escape_text(text) + "</small>");
    }
    return label;
}

}  // namespace

const char* consentLeadText(error_report::ErrorReportOrigin origin) {
    switch (origin) {
        case error_report::ErrorReportOrigin::earlierCrash:
            return "Kestrova closed unexpectedly the last time it ran. It can send reports like "
                   "this one to us on its own, so we can fix what broke.";
        case error_report::ErrorReportOrigin::earlierRun:
            return "Kestrova ran into an error in an earlier session. It can send reports like "
                   "this one to us on its own, so we can fix what broke.";
        // Leaves the switch for the return below it, so a value outside the three cases gets the
        // same wording and the function never returns null.
        case error_report::ErrorReportOrigin::thisRun:
            break;
    }
    return "Kestrova just ran into an error. It can send reports like this one to us on its own, "
           "so we can fix what broke.";
}

ErrorReportPreview::ErrorReportPreview(std::shared_ptr<error_report::ErrorReporter> reporter)
    : Gtk::Box(Gtk::ORIENTATION_VERTICAL, 6), reporter_(std::move(reporter)) {
    button_.set_label("See what\u2019s sent");
    button_.set_relief(Gtk::RELIEF_NONE);
    button_.set_size_request(-1, 44);
    button_.set_halign(Gtk::ALIGN_START);
    button_.signal_clicked().connect([this] { toggle(); });
    pack_start(button_, Gtk::PACK_SHRINK);

    text_.set_selectable(true);
    text_.set_xalign(0);
    text_.set_yalign(0);
    text_.set_line_wrap(true);
    text_.set_line_wrap_mode(Pango::WRAP_CHAR);
    frame_.get_style_context()->add_class("frame");
    frame_.set_border_width(8);
    frame_.pack_start(text_, Gtk::PACK_SHRINK);
    pack_start(frame_, Gtk::PACK_SHRINK);
    // Keeps a show_all on a parent, such as the one the consent dialog makes, from opening the
    // collapsed preview. That call then skips the frame's children as well, so text_ is shown by
    // itself here and refresh has just the frame to show or hide.
    frame_.set_no_show_all(true);
    text_.show();
    // Reports sent or dropped while it is open change what it shows.
    if (reporter_) {
        listener_ = reporter_->addViewListener([this] { refresh(); });
    }
}

// The reporter is shared and can outlive this widget, and the listener captures `this`, so it must
// go before the members do. With a null reporter nothing was added and listener_ stays 0, unused.
ErrorReportPreview::~ErrorReportPreview() {
    if (reporter_) {
        reporter_->removeViewListener(listener_);
    }
}

void ErrorReportPreview::toggle() {
    expanded_ = !expanded_;
    button_.set_label(expanded_ ? "Hide what\u2019s sent" : "See what\u2019s sent");
    refresh();
}

void ErrorReportPreview::refresh() {
    // While collapsed, a listener call costs no more than hiding the frame; the text may go stale
    // meanwhile, because toggle calls refresh again on opening.
    if (!expanded_) {
        frame_.hide();
        return;
    }
    // The reporter answers at once from its loaded state, so no answer can arrive out of order.
    const auto text = reporter_ ? reporter_->previewText() : std::nullopt;
    text_.set_markup("<span font_family=\"Ubuntu Mono, monospace\">" +
                     Glib::Markup::escape_text(text.value_or(kNothingToPreview)) + "</span>");
    frame_.show();
}

// Gives the label's text without its markup, and an empty string while collapsed, even though
// text_ may still hold the text of the last opening.
std::string ErrorReportPreview::shownText() const {
    return expanded_ ? std::string(text_.get_text()) : std::string();
}

// preview_ takes a copy of `reporter`, because the body still reads its origin for the lead text.
// `onChoice` is copied into both button handlers and called unchecked, so it must hold a callable.
ErrorReportConsentView::ErrorReportConsentView(
    std::shared_ptr<error_report::ErrorReporter> reporter,
    std::function<void(error_report::ErrorReportConsent)> onChoice, Gtk::Box* actionsHost)
    : Gtk::Box(Gtk::ORIENTATION_VERTICAL, 12),
      preview_(reporter),
      actions_(actionsHost != nullptr
                   ? actionsHost
                   : Gtk::make_managed<Gtk::Box>(Gtk::ORIENTATION_HORIZONTAL, 8)) {
    set_size_request(kWidth, -1);
    auto* title = Gtk::make_managed<Gtk::Label>();
    title->set_markup("<b><big>Send error reports?</big></b>");
    title->set_xalign(0);
    pack_start(*title, Gtk::PACK_SHRINK);
    pack_start(*wrapped(consentLeadText(reporter ? reporter->waitingOrigin()
                                                 : error_report::ErrorReportOrigin::thisRun)),
               Gtk::PACK_SHRINK);
    pack_start(*wrapped(kReportContents), Gtk::PACK_SHRINK);
    pack_start(*wrapped(kReportRetention), Gtk::PACK_SHRINK);
    pack_start(*wrapped("You can change this in Settings \u203a Send feedback.", true),
               Gtk::PACK_SHRINK);
    pack_start(preview_, Gtk::PACK_SHRINK);

    Gtk::Box* buttons = actions_;
    buttons->set_halign(Gtk::ALIGN_END);
    auto* decline = Gtk::make_managed<Gtk::Button>("Don\u2019t send");
    decline->set_relief(Gtk::RELIEF_NONE);
    auto* grant = Gtk::make_managed<Gtk::Button>("Send automatically");
    grant->get_style_context()->add_class("suggested-action");
    decline->signal_clicked().connect(
        [onChoice] { onChoice(error_report::ErrorReportConsent::Declined); });
    grant->signal_clicked().connect(
        [onChoice] { onChoice(error_report::ErrorReportConsent::Granted); });
    buttons->pack_start(*decline, Gtk::PACK_SHRINK);
    buttons->pack_start(*grant, Gtk::PACK_SHRINK);
    // A row made here still needs a parent and goes last in this view. A given host already
    // belongs to the caller, and must live as long as actions() is used.
    if (actionsHost == nullptr) {
        pack_start(*buttons, Gtk::PACK_SHRINK);
    }
}

std::optional<error_report::ErrorReportConsent> showErrorReportConsentDialog(
    Gtk::Window& parent, const std::shared_ptr<error_report::ErrorReporter>& reporter) {
    Gtk::Dialog dialog("Send error reports?", parent, /*modal=*/true);
    std::optional<error_report::ErrorReportConsent> choice;
    Gtk::ScrolledWindow scroller;
    scroller.set_policy(Gtk::POLICY_NEVER, Gtk::POLICY_AUTOMATIC);
    scroller.set_propagate_natural_height(true);
    // The callback refers to `choice` and `dialog`, both declared before the view and so destroyed
    // after it. The response ends run() below; closing the window ends it too, but leaves `choice`
    // empty, which is how a dismissal is told from an answer.
    ErrorReportConsentView view(reporter, [&](error_report::ErrorReportConsent consent) {
        choice = consent;
        dialog.response(Gtk::RESPONSE_OK);
    });
    scroller.add(view);
    scroller.set_border_width(24);
    dialog.get_content_area()->pack_start(scroller, Gtk::PACK_EXPAND_WIDGET);
    dialog.show_all();
    dialog.run();
    if (reporter) {
        if (choice) {
            reporter->setConsent(*choice);
        } else {
            reporter->dismissConsentPrompt();
        }
    }
    return choice;
}

// preview_ is built from the member reporter_, which is declared before it and so already set; the
// parameter has been moved from by then.
ErrorReportsSection::ErrorReportsSection(std::shared_ptr<error_report::ErrorReporter> reporter)
    : Gtk::Box(Gtk::ORIENTATION_VERTICAL, 8), reporter_(std::move(reporter)), preview_(reporter_) {
    auto* heading = Gtk::make_managed<Gtk::Label>();
    heading->set_markup("<b>Error reports</b>");
    heading->set_xalign(0);
    pack_start(*heading, Gtk::PACK_SHRINK);

    auto* row = Gtk::make_managed<Gtk::Box>(Gtk::ORIENTATION_HORIZONTAL, 12);
    auto* texts = Gtk::make_managed<Gtk::Box>(Gtk::ORIENTATION_VERTICAL, 2);
    auto* title = Gtk::make_managed<Gtk::Label>("Send error reports automatically");
    title->set_xalign(0);
    texts->pack_start(*title, Gtk::PACK_SHRINK);
    texts->pack_start(*wrapped(kReportContents, true), Gtk::PACK_SHRINK);
    row->pack_start(*texts, Gtk::PACK_EXPAND_WIDGET);
    switch_.set_name("error-reports-switch");
    switch_.set_valign(Gtk::ALIGN_CENTER);
    // Set before the handler is connected, so that opening the screen does not write a consent
    // back. A consent not yet given shows as off, just like a declined one.
    switch_.set_active(reporter_ &&
                       reporter_->consent() == error_report::ErrorReportConsent::Granted);
    switch_.property_active().signal_changed().connect([this] {
        // following_ is true while the listener below moves the switch; without the check, showing
        // the reporter's consent would send it straight back through setConsent. The preview is
        // refreshed either way.
        if (reporter_ && !following_) {
            reporter_->setConsent(switch_.get_active()
                                      ? error_report::ErrorReportConsent::Granted
                                      : error_report::ErrorReportConsent::Declined);
        }
        preview_.refresh();
    });
    row->pack_start(switch_, Gtk::PACK_SHRINK);
    pack_start(*row, Gtk::PACK_SHRINK);
    pack_start(*wrapped(kReportRetention, true), Gtk::PACK_SHRINK);
    pack_start(preview_, Gtk::PACK_SHRINK);
    // The consent prompt may answer while this screen is open beneath it.
    if (reporter_) {
        listener_ = reporter_->addViewListener([this] {
            const bool granted = reporter_->consent() == error_report::ErrorReportConsent::Granted;
            // Compares first, so a notice that leaves the consent as it was does not touch the
            // switch. After a flip by the user both sides already agree, which ends the round
            // trip.
            if (switch_.get_active() != granted) {
                following_ = true;
                switch_.set_active(granted);
                following_ = false;
            }
        });
    }
}

ErrorReportsSection::~ErrorReportsSection() {
    if (reporter_) {
        reporter_->removeViewListener(listener_);
    }
}

}  // namespace kestrova::feedback
