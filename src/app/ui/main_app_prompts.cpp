// The root prompts' place in the app: the terms, account-mismatch and remove-notes dialogs come
// from the account, and the prompts wait for the start-up chores, the foreground and a pause in
// what the user does.
#include <any>

#include "app/prompts/root_prompt_controller.h"
#include "app/prompts/ui/gtk_root_prompt_ui.h"
#include "app/root/main_app_state.h"
#include "app/router/app_router.h"
#include "app/router/ui/root_navigator.h"
#include "app/ui/account_wiring.h"
#include "app/ui/main_app.h"
#include "app/ui/prompt_room.h"
#include "core/error_report/error_reporter.h"

namespace kestrova::app {

std::shared_ptr<GtkRootPromptUi> MainApp::makeRootPromptUi() {
    GtkRootPromptUi::Hooks promptHooks;
    promptHooks.legalAcceptance = [this](Gtk::Window& window, const LegalAcceptanceStatus& status,
                                         std::function<void(bool)> done) {
        account_->runLegalPrompt(window, status, std::move(done));
    };
    promptHooks.accountMismatchDialog =
        [this](Gtk::Window& window, const AccountMismatch& mismatch,
               std::function<void(std::optional<AccountMismatchChoice>)> done) {
            account_->showMismatchDialog(window, mismatch, std::move(done));
        };
    promptHooks.removeLocalNotesDialog = [this](Gtk::Window& window,
                                                const AccountMismatch& mismatch,
                                                std::function<void(bool)> done) {
        account_->showRemoveNotesDialog(window, mismatch, std::move(done));
    };
    promptHooks.mainWindow = [] { return rootNavigatorKey().window(); };
    promptHooks.openRoute = [](const std::string& name, std::function<void()> closed) {
        appRouter().pushNamed(name, {}, {}, {}, [closed = std::move(closed)](std::any) {
            if (closed) {
                closed();
            }
        });
    };
    return std::make_shared<GtkRootPromptUi>(std::move(promptHooks));
}

std::unique_ptr<RootPromptController> MainApp::makeRootPrompts(
    std::shared_ptr<error_report::ErrorReporter> reporter) {
    return std::make_unique<RootPromptController>(RootPromptController::Inputs{
        .coordinator = promptSlot_,
        .account = account_->promptPort(),
        .ui = promptUi_,
        .clock = nullptr,
        .reporter = reporter,
        .host = {
            .startupChoresDone = [this] { return root_ && root_->startupChoresDone(); },
            .inForeground =
                [this] {
                    const auto state = root_ ? root_->lifecycleState() : std::nullopt;
                    return !state || *state == AppLifecycleState::resumed;
                },
            .userIsActive = [this] { return promptRoom_ && promptRoom_->userIsActive(); },
            .screenNeedsUser = [this] { return promptRoom_ && promptRoom_->screenNeedsUser(); },
        },
        .legalAsked = legalAsked_,
    });
}

}  // namespace kestrova::app
