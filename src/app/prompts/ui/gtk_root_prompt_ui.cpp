#include "app/prompts/ui/gtk_root_prompt_ui.h"

#include <glibmm/main.h>
#include <gtk/gtk.h>
#include <gtkmm/scrolledwindow.h>

#include "app/frame/ui/custom_snackbar.h"
#include "features/feedback/widgets/error_report_consent.h"

namespace kestrova::app {

GtkRootPromptUi::GtkRootPromptUi(Hooks hooks) : hooks_(std::move(hooks)) {}

GtkRootPromptUi::~GtkRootPromptUi() {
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
    auto* scroller = Gtk::make_managed<Gtk::ScrolledWindow>();
    scroller->set_policy(Gtk::POLICY_NEVER, Gtk::POLICY_AUTOMATIC);
    scroller->set_propagate_natural_height(true);
    auto* view = Gtk::make_managed<feedback::ErrorReportConsentView>(
        reporter,
        [this, alive = std::weak_ptr<char>(alive_)](error_report::ErrorReportConsent consent) {
            if (!alive.expired()) {
                closeConsent(consent);
            }
        });
    scroller->add(*view);
    consent_->get_content_area()->pack_start(*scroller, Gtk::PACK_EXPAND_WIDGET);
    // Closing the window or Escape is an answer of none; a click outside does nothing.
    consent_->signal_response().connect([this](int) { closeConsent(std::nullopt); });
    // It comes when the user pauses, but keys typed as it appears still belong to the note: the
    // dialog takes the keyboard only when clicked.
    consent_->set_focus_on_map(false);
    consent_->show_all();
}

void GtkRootPromptUi::closeConsent(std::optional<error_report::ErrorReportConsent> answer) {
    if (!consent_) {
        return;
    }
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
