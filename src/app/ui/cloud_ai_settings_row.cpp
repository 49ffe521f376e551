/*
 * Builds the settings row that turns cloud AI on and off, or nothing when the container cannot
 * supply an account and a backend. The row works through closures: switching on runs the consent
 * request with a sheet to show and a refresh to call, switching off revokes through the same
 * backend. Errors from either path can reach the user as a snackbar.
 */
#include "app/ui/cloud_ai_settings_row.h"

#include "app/frame/ui/custom_snackbar.h"
#include "core/async/task.h"
#include "design/widgets/theme_runtime.h"
#include "features/ai/chat/presentation/send/ai_chat_send_dialogs.h"
#include "features/ai/cloud/providers/cloud_ai_providers.h"
#include "features/ai/cloud/widgets/cloud_ai_settings_entry.h"
#include "features/ai/runtime/providers/local_ai_providers.h"

namespace kestrova::app {
namespace {

void errorToast(Gtk::Widget& context, const std::string& message) {
    SnackbarOptions options;
    options.isError = true;
    showCustomSnackbar(context, message, std::move(options));
}

}  // namespace

std::unique_ptr<Gtk::Widget> makeCloudAiSettingsRow(ProviderContainer& container,
                                                    settings::UrlOpener openUrl) {
    std::shared_ptr<ai::CloudAiAccountState> account;
    std::shared_ptr<ai::CloudAiBackendPort> backend;
    // A provider that throws and one that gives null are treated alike: the caller gets no row and
    // must check for null.
    try {
        account = container.read(ai::cloudAiAccountStateProvider);
        backend = container.read(ai::cloudAiBackendPortProvider);
    } catch (const std::exception&) {
        return nullptr;
    }
    if (!account || !backend) {
        return nullptr;
    }
    ProviderContainer* c = &container;
    ai::CloudAiSettingsEntryPorts ports;
    ports.account = account;
    // Both availability checks read the container on each call, so the row sees the current
    // values; the colour scheme below is taken once, when the row is built.
    ports.cloudInBuild = [c] { return c->read(ai::cloudAiBuildEnabledProvider); };
    ports.cloudAvailable = [c] { return c->read(ai::cloudAiAvailableProvider); };
    ports.scheme = design::ThemeRuntime::instance().target().scheme;
    // The consent closure holds the account weakly, so a request still under way does not keep the
    // account state alive.
    std::weak_ptr<ai::CloudAiAccountState> weakAccount = account;
    ports.requestConsent = [backend, weakAccount,
                            openUrl](Gtk::Widget& context) -> Task<ai::CloudAiConsentOutcome> {
        // The inner closures keep this pointer while the sheet is open, so the widget must last
        // until the request ends.
        Gtk::Widget* from = &context;
        // The notice's links go through the settings' opener (web addresses only).
        auto alive = std::make_shared<int>(0);
        // Each request has its own token, held by the link closure and its copies and passed along
        // with each opened link.
        auto openLink = [openUrl, from, alive](std::string url) {
            settings::openExternalLink(
                url, openUrl, [from](const std::string& message) { errorToast(*from, message); },
                alive);
        };
        auto show = [from, openLink]() -> Task<bool> {
            auto showing = ai::showCloudConsentSheet(from, openLink);
            co_return co_await std::move(showing);
        };
        // Starts the refresh without waiting for it, and does nothing if the account state is
        // already gone.
        auto stale = [weakAccount] {
            if (const auto state = weakAccount.lock()) {
                spawn(state->refreshConsent(), "cloud AI consent");
            }
        };
        auto asking = ai::requestCloudAiConsent(backend, show, stale);
        co_return co_await std::move(asking);
    };
    ports.revoke = [backend]() { return ai::revokeCloudAiConsent(backend); };
    ports.showError = errorToast;
    auto row = std::make_unique<ai::CloudAiSettingsEntry>(std::move(ports));
    return row;
}

}  // namespace kestrova::app
