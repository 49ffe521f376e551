// The cloud account's place in the app: the session, switch and terms over the sync engine, the
// keyring and the app's database, with the shell's window, toasts and browser.
#include "app/frame/ui/app_frame.h"
#include "app/frame/ui/custom_snackbar.h"
#include "app/router/ui/root_navigator.h"
#include "app/ui/account_wiring.h"
#include "app/ui/main_app.h"
#include "engine/plugins/url_launcher.h"

namespace kestrova::app {

AccountWiringInputs MainApp::accountWiringInputs(
    std::shared_ptr<services::SecretStore> secrets,
    std::shared_ptr<cloud_sync::AccountMismatchNotifier> mismatches, const db::DatabaseSlot& slot) {
    AccountWiringInputs accountInputs;
    accountInputs.promptSlot = promptSlot_;
    accountInputs.legalAsked = legalAsked_;
    accountInputs.container = &container_;
    accountInputs.engine = syncEngine_;
    accountInputs.secrets = secrets;
    accountInputs.mismatches = mismatches;
    accountInputs.slot = slot;
    accountInputs.window = [] { return rootNavigatorKey().window(); };
    accountInputs.toast = [this](const std::string& message, bool isError) {
        if (frame_) {
            SnackbarOptions options;
            options.isError = isError;
            showCustomSnackbar(*frame_, message, std::move(options));
        }
    };
    accountInputs.openUrl = [urls = urls_](const std::string& url) {
        if (urls == nullptr || !urls->canLaunch(url)) {
            return false;
        }
        urls->launchUrl(url, [](auto) {});
        return true;
    };
    return accountInputs;
}

}  // namespace kestrova::app
