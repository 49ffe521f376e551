/*
 * Supplies the sensitive feature with what it needs from the rest of the app: password storage,
 * account state, cloud checks, toasts and a settings screen. Installing fills the ports object
 * read from the container and then registers a screen factory, which a separate call takes out
 * again. Password calls go to the sync engine's service when the engine can be built, and
 * otherwise to a local one over the keyring. The factory holds the container by reference, so the
 * container must outlive its registration.
 */
#include "app/ui/sensitive_wiring.h"

#include <gtkmm/box.h>

#include "app/frame/ui/custom_snackbar.h"
#include "app/router/ui/screen_registry.h"
#include "app/ui/account_flow_support.h"
#include "design/widgets/navigation_link_card.h"
#include "features/cloud_sync/account/cloud_account.h"
#include "features/cloud_sync/account/manual_sync_key_check.h"
#include "features/cloud_sync/engine/app_sync_engine.h"
#include "features/sensitive/providers/sensitive_pin_providers.h"
#include "features/sensitive/widgets/sensitive_marking.h"
#include "features/sensitive/widgets/sensitive_settings_screen.h"
#include "services/backend/supabase_sync_service.h"
#include "services/encryption/encryption_password_service.h"
#include "services/encryption/sync_salt_coordinator.h"
#include "services/secure_storage/libsecret_store.h"

namespace kestrova {

namespace {

// Whether `password` opens what the account keeps: the account's salt, the key derived from
// both, and its newest row decrypted with that key. Failures to ask pass on.
Task<bool> opensCloudRows(std::shared_ptr<cloud_sync::AppSyncEngine> engine, std::string password) {
    // The build comes first, since the gateway and the password service are only looked at once it
    // has succeeded. Throwing keeps "could not ask" apart from the answer false, which means a
    // wrong password.
    if (!engine->build() || !engine->gateway() || !engine->passwords()) {
        throw std::runtime_error("cloud sync is not available");
    }
    auto passwords = engine->passwords();
    auto gateway = engine->gateway();
    services::SyncSaltCoordinator salt(*gateway, *passwords);
    // The salt must be settled before the key is derived: the same password with another salt
    // gives another key, and the right password would then look wrong.
    auto agreeing = salt.sync();
    co_await std::move(agreeing);
    auto deriving = passwords->getOrDeriveKey(password);
    services::Bytes key = co_await std::move(deriving);
    auto checking = cloud_account::checkKeyAgainstCloud(*gateway, std::move(key));
    // The awaited result is what gets compared, as co_await binds tighter than the inequality.
    // Only `wrong` gives false; every other result counts as opening the rows.
    co_return co_await std::move(checking) != cloud_sync::CloudKeyCheck::wrong;
}

sensitive::MasterPasswordPorts masterPasswordPorts(
    std::shared_ptr<cloud_account::CloudAccount> account,
    std::shared_ptr<cloud_sync::AppSyncEngine> engine) {
    sensitive::MasterPasswordPorts p;
    // Without a backend the sync engine is not built; the password then goes to the same keyring
    // entries, where the engine finds it once it is.
    auto offline = std::make_shared<services::EncryptionPasswordService>(
        std::make_shared<services::LibsecretStore>(),
        std::make_shared<services::KeyDerivationService>());
    // The choice is made again at each call, so an engine that can be built later takes over
    // without the ports being filled again.
    auto passwords = [engine, offline] {
        return engine->build() && engine->passwords() ? engine->passwords() : offline;
    };
    p.hasPassword = [passwords] { return passwords()->hasPassword(); };
    p.savePassword = [passwords](std::string password) {
        return passwords()->savePassword(std::move(password));
    };
    // A null account counts as signed out here, and raising the sync setup below does nothing for
    // it.
    p.isSignedIn = [account] { return account && account->state().signedIn(); };
    p.cloudHoldsRows = [] { return app::cloudHoldsRows(); };
    // The engine is passed by value into the coroutine, whose frame then keeps it alive across
    // each suspension even if these ports are replaced meanwhile.
    p.opensCloudRows = [engine](std::string password) {
        return opensCloudRows(engine, std::move(password));
    };
    p.raiseSyncSetup = [account] {
        if (account) {
            account->raiseSyncSetupTrigger();
        }
    };
    return p;
}

}  // namespace

std::vector<ProviderOverride> sensitiveContainerOverrides() {
    return {sensitive::sensitivePinGateOverride()};
}

void installSensitiveScreens(ProviderContainer& container,
                             std::shared_ptr<cloud_account::CloudAccount> account,
                             std::shared_ptr<cloud_sync::AppSyncEngine> engine,
                             std::function<Gtk::Widget*()> frame) {
    auto ports = container.read(sensitive::sensitivePortsProvider);
    ports->masterPassword = masterPasswordPorts(std::move(account), std::move(engine));
    ports->toast = [frame](const std::string& text) {
        // The frame is asked for at each toast, so it need not exist when the ports are filled.
        // With no function, or a null widget from it, the text is dropped.
        if (Gtk::Widget* layer = frame ? frame() : nullptr) {
            app::showCustomSnackbar(*layer, text, {});
        }
    };
    appScreenRegistry().setFactory(
        ScreenKind::sensitiveSettings,
        [&container](const ScreenContext&) -> std::unique_ptr<Gtk::Widget> {
            sensitive::SensitiveSettingsHost host;
            host.linkCard = [](std::string icon, std::string title, std::string subtitle,
                               std::function<void()> onPressed) -> std::unique_ptr<Gtk::Widget> {
                return std::make_unique<design::NavigationLinkCard>(
                    std::move(icon), std::move(title), std::move(subtitle), std::move(onPressed));
            };
            host.showToast = [](Gtk::Widget& context, const std::string& text) {
                app::showCustomSnackbar(context, text, {});
            };
            host.goBack = [] {
                // When this page has nothing to pop back to, going to the home location keeps the
                // back action from leading nowhere.
                if (appRouter().canPop()) {
                    appRouter().pop();
                } else {
                    appRouter().go("/");
                }
            };
            auto screen =
                std::make_unique<sensitive::SensitiveSettingsScreen>(container, std::move(host));
            // Widgets in gtkmm 3 start hidden, so the screen is shown before it is handed over.
            screen->show();
            return screen;
        });
}

std::unique_ptr<Gtk::Widget> sensitiveHeaderEye(ProviderContainer& container) {
    auto slot = std::make_unique<Gtk::Box>();
    // The eye is managed, so the box deletes it; the caller owns just the box.
    slot->pack_start(*Gtk::make_managed<sensitive::SensitiveHeaderEye>(container),
                     Gtk::PACK_SHRINK);
    return slot;
}

void removeSensitiveScreens() {
    // An empty factory takes the place of the one that captured the container.
    appScreenRegistry().setFactory(ScreenKind::sensitiveSettings, {});
}

}  // namespace kestrova
