// The window side of the root prompts over GTK: each dialog is modal over the main window and
// answers through a callback (no nested main loop), snackbars go to the app frame's overlay and
// routes through the router. The account dialogs belong to the account subsystem: until it
// provides them, the terms flow answers "not accepted", and the mismatch and removal dialogs
// answer as dismissed.
#pragma once

#include <gtkmm/dialog.h>
#include <gtkmm/scrolledwindow.h>
#include <gtkmm/window.h>

#include <functional>
#include <memory>
#include <string>

#include "app/prompts/root_prompt_ports.h"

namespace kestrova::feedback {
class ErrorReportConsentView;
}

namespace kestrova::app {

class GtkRootPromptUi final : public RootPromptUi {
  public:
    struct Hooks {
        // The main window once the router shows it; null before.
        std::function<Gtk::Window*()> mainWindow;
        std::function<void(const std::string& name, std::function<void()> closed)> openRoute;
        std::function<void(Gtk::Window&, const LegalAcceptanceStatus&, std::function<void(bool)>)>
            legalAcceptance;
        std::function<void(Gtk::Window&, const AccountMismatch&,
                           std::function<void(std::optional<AccountMismatchChoice>)>)>
            accountMismatchDialog;
        std::function<void(Gtk::Window&, const AccountMismatch&, std::function<void(bool)>)>
            removeLocalNotesDialog;
    };

    explicit GtkRootPromptUi(Hooks hooks);
    ~GtkRootPromptUi() override;

    bool hasNavigator() override;
    void runLegalAcceptance(const LegalAcceptanceStatus& status,
                            std::function<void(bool accepted)> done) override;
    void showAccountMismatchDialog(
        const AccountMismatch& mismatch,
        std::function<void(std::optional<AccountMismatchChoice>)> done) override;
    void showRemoveLocalNotesDialog(const AccountMismatch& mismatch,
                                    std::function<void(bool remove)> done) override;
    void openRoute(const std::string& name, std::function<void()> closed) override;
    void showErrorReportConsentDialog(
        const std::shared_ptr<error_report::ErrorReporter>& reporter,
        std::function<void(std::optional<error_report::ErrorReportConsent>)> done) override;
    void showSnackbar(const std::string& message, bool isError) override;

    // The consent dialog while it is open.
    Gtk::Dialog* consentDialog() { return consent_.get(); }

  private:
    // The shared dialogs' margin on every side.
    static constexpr int kConsentPadding = 24;

    void closeConsent(std::optional<error_report::ErrorReportConsent> answer);
    // Width and height limits of the window's current size: the content 480 wide when there is
    // room, scrolling when the window is low.
    void fitConsentToWindow();
    void recentreConsent();

    Hooks hooks_;
    std::unique_ptr<Gtk::Dialog> consent_;
    feedback::ErrorReportConsentView* consentView_ = nullptr;
    Gtk::ScrolledWindow* consentScroller_ = nullptr;
    sigc::connection parentResized_;
    sigc::connection consentResized_;
    std::function<void(std::optional<error_report::ErrorReportConsent>)> consentDone_;
    std::shared_ptr<char> alive_ = std::make_shared<char>(0);
};

}  // namespace kestrova::app
