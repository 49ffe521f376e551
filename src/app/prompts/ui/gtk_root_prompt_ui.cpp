#include "app/prompts/ui/gtk_root_prompt_ui.h"

#include <glibmm/main.h>
#include <gtk/gtk.h>
#include <gtkmm/scrolledwindow.h>

#include <algorithm>

#include "app/frame/ui/custom_snackbar.h"
#include "app/widgets/max_width_alert_dialog.h"
#include "features/feedback/widgets/error_report_consent.h"

namespace kestrova::app {

GtkRootPromptUi::GtkRootPromptUi(Hooks hooks) : hooks_(std::move(hooks)) {}

GtkRootPromptUi::~GtkRootPromptUi() {
    parentResized_.disconnect();
    consentResized_.disconnect();
    if (consent_) {
        consent_->hide();
    }
}

bool GtkRootPromptUi::hasNavigator() {
    return hooks_.mainWindow && hooks_.mainWindow() != nullptr;
}

void GtkRootPromptUi::runLegalAcceptance(const LegalAcceptanceStatus& status,
                                         std::function<void(bool)> done) {
    Gtk::Window* window = hasNavigator() ? hooks_.mainWindow() : nullptr;
    if (window == nullptr || !hooks_.legalAcceptance) {
        done(false);
        return;
    }
    hooks_.legalAcceptance(*window, status, std::move(done));
}

void GtkRootPromptUi::showAccountMismatchDialog(
    const AccountMismatch& mismatch,
    std::function<void(std::optional<AccountMismatchChoice>)> done) {
    Gtk::Window* window = hasNavigator() ? hooks_.mainWindow() : nullptr;
    if (window == nullptr || !hooks_.accountMismatchDialog) {
        done(std::nullopt);
        return;
    }
    hooks_.accountMismatchDialog(*window, mismatch, std::move(done));
}

void GtkRootPromptUi::showRemoveLocalNotesDialog(const AccountMismatch& mismatch,
                                                 std::function<void(bool)> done) {
    Gtk::Window* window = hasNavigator() ? hooks_.mainWindow() : nullptr;
    if (window == nullptr || !hooks_.removeLocalNotesDialog) {
        done(false);
        return;
    }
    hooks_.removeLocalNotesDialog(*window, mismatch, std::move(done));
}

void GtkRootPromptUi::openRoute(const std::string& name, std::function<void()> closed) {
    if (hooks_.openRoute) {
        hooks_.openRoute(name, std::move(closed));
    } else if (closed) {
        closed();
    }
}

void GtkRootPromptUi::showErrorReportConsentDialog(
    const std::shared_ptr<error_report::ErrorReporter>& reporter,
    std::function<void(std::optional<error_report::ErrorReportConsent>)> done) {
    Gtk::Window* window = hasNavigator() ? hooks_.mainWindow() : nullptr;
    if (window == nullptr || consent_) {
        done(std::nullopt);
        return;
    }
    consentDone_ = std::move(done);
    // Not modal: a modal dialog's grab makes GTK drop the main window's close, and a question
    // about reports must never keep the user from quitting. It stays over the window and goes
    // with it.
    consent_ = std::make_unique<Gtk::Dialog>("Send error reports?", *window, /*modal=*/false);
    gtk_window_set_destroy_with_parent(GTK_WINDOW(consent_->gobj()), TRUE);
    consent_->set_resizable(false);
    consent_->set_position(Gtk::WIN_POS_CENTER_ON_PARENT);
    // The dialogs' margins all round; the content scrolls between the title and the buttons,
    // which stay in sight when the window is low.
    auto* frame = Gtk::make_managed<Gtk::Box>(Gtk::ORIENTATION_VERTICAL, 16);
    frame->set_border_width(static_cast<unsigned>(kConsentPadding));
    auto* scroller = Gtk::make_managed<Gtk::ScrolledWindow>();
    scroller->set_policy(Gtk::POLICY_NEVER, Gtk::POLICY_AUTOMATIC);
    scroller->set_propagate_natural_height(true);
    auto* actions = Gtk::make_managed<Gtk::Box>(Gtk::ORIENTATION_HORIZONTAL, 8);
    auto* view = Gtk::make_managed<feedback::ErrorReportConsentView>(
        reporter,
        [this, alive = std::weak_ptr<char>(alive_)](error_report::ErrorReportConsent consent) {
            if (!alive.expired()) {
                closeConsent(consent);
            }
        },
        actions);
    scroller->add(*view);
    frame->pack_start(*scroller, Gtk::PACK_EXPAND_WIDGET);
    frame->pack_end(*actions, Gtk::PACK_SHRINK);
    Gtk::Box* area = consent_->get_content_area();
    area->pack_start(*frame, Gtk::PACK_EXPAND_WIDGET);
    // The frame is the whole dialog: no spacing of the dialog's own and no empty row of stock
    // buttons below it, so the limits below are the dialog's size.
    area->set_spacing(0);
    area->set_border_width(0);
    for (Gtk::Widget* child : area->get_children()) {
        if (child != frame) {
            child->set_no_show_all(true);
            child->hide();
        }
    }
    consentView_ = view;
    consentScroller_ = scroller;
    // Shown before it is fitted: a hidden row of buttons asks no height, and the text would be
    // given theirs too, so the question stood taller than the window until the window resized.
    frame->show_all();
    fitConsentToWindow();
    // The window may change size while the question is open: it keeps to the same rules and
    // stays centred over it.
    parentResized_ =
        window->signal_size_allocate().connect([this](Gtk::Allocation&) { fitConsentToWindow(); });
    consentResized_ =
        consent_->signal_size_allocate().connect([this](Gtk::Allocation&) { recentreConsent(); });
    // Closing the window or Escape is an answer of none; a click outside does nothing.
    consent_->signal_response().connect([this](int) { closeConsent(std::nullopt); });
    // It comes when the user pauses, but keys typed as it appears still belong to the note: the
    // dialog takes the keyboard only when clicked.
    consent_->set_focus_on_map(false);
    consent_->show_all();
}

void GtkRootPromptUi::fitConsentToWindow() {
    Gtk::Window* window = consent_ ? consent_->get_transient_for() : nullptr;
    if (window == nullptr || consentView_ == nullptr || consentScroller_ == nullptr) {
        return;
    }
    int width = 0;
    int height = 0;
    window->get_size(width, height);
    const DialogConstraints limits = maxWidthDialogConstraints(
        std::nullopt, std::nullopt, width, height, {}, DialogInsets::all(kConsentPadding));
    const int content =
        std::max(1, std::min(feedback::ErrorReportConsentView::kWidth,
                             static_cast<int>(limits.maxWidth - 2 * kConsentPadding)));
    consentView_->set_size_request(content, -1);
    int actionsMinimum = 0;
    int actionsNatural = 0;
    consentView_->actions().get_preferred_height(actionsMinimum, actionsNatural);
    // What is left of the window's height for the scrolled content once the margins, the
    // buttons and the space above them are taken.
    const int room = static_cast<int>(limits.maxHeight) - 2 * kConsentPadding - actionsNatural - 16;
    consentScroller_->set_max_content_height(std::max(120, room));
    recentreConsent();
}

void GtkRootPromptUi::recentreConsent() {
    Gtk::Window* window = consent_ ? consent_->get_transient_for() : nullptr;
    if (window == nullptr || !consent_->get_mapped()) {
        return;  // the first placement is the window manager's, centred on the parent
    }
    int px = 0;
    int py = 0;
    int pw = 0;
    int ph = 0;
    window->get_position(px, py);
    window->get_size(pw, ph);
    int dw = 0;
    int dh = 0;
    consent_->get_size(dw, dh);
    consent_->move(px + (pw - dw) / 2, py + std::max(0, (ph - dh) / 2));
}

void GtkRootPromptUi::closeConsent(std::optional<error_report::ErrorReportConsent> answer) {
    if (!consent_) {
        return;
    }
    parentResized_.disconnect();
    consentResized_.disconnect();
    consentView_ = nullptr;
    consentScroller_ = nullptr;
    consent_->hide();
    // The dialog may be inside its own handler: free it on the next turn of the loop.
    auto retired = std::shared_ptr<Gtk::Dialog>(std::move(consent_));
    Glib::signal_idle().connect_once([retired] {});
    auto done = std::move(consentDone_);
    consentDone_ = nullptr;
    if (done) {
        done(answer);
    }
}

void GtkRootPromptUi::showSnackbar(const std::string& message, bool isError) {
    Gtk::Window* window = hasNavigator() ? hooks_.mainWindow() : nullptr;
    if (window == nullptr) {
        return;
    }
    SnackbarOptions options;
    options.isError = isError;
    showCustomSnackbar(*window, message, options);
}

}  // namespace kestrova::app
