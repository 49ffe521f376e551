/*
 * Holds the one backend client of the process in a function-local static and starts it lazily.
 * Whichever of ensureSupabaseInitialized and supabaseClient is called first runs start(), which
 * creates the shared completer, the guard and the client, then spawns the session restore. Callers
 * that need the outcome wait on that completer, and the token helper goes through the same wait.
 * Overrides must be in place before that first call, since start() reads them once. Teardown
 * reaches the running requests through the guard kept in the same state.
 */
#include "services/backend/supabase_startup.h"

#include <glib.h>

#include "core/async/completer.h"
#include "core/async/main_loop.h"
#include "services/backend/backend_errors.h"
#include "services/backend/soup_http_client.h"
#include "services/backend/stalled_request_guard.h"
#include "services/secure_storage/libsecret_store.h"

namespace kestrova::backend {
namespace {

struct Startup {
    BackendStartupOverrides overrides;
    std::shared_ptr<StalledRequestGuard> guard;
    std::unique_ptr<BackendClient> client;
    std::shared_ptr<Completer<void>> pending;
    bool initialized = false;
};

Startup& startup() {
    static Startup state;
    return state;
}

Task<void> runInitialization(BackendClient& client, std::shared_ptr<Completer<void>> done) {
    try {
        auto init = client.initialize();
        co_await std::move(init);
    } catch (...) {
        done->completeError(std::current_exception());
        co_return;
    }
    // Set before complete(), so that a waiter resumed by it already gets the client from
    // supabaseClientOrNull.
    startup().initialized = true;
    done->complete();
}

void start() {
    Startup& state = startup();
    // A non-null completer marks the start as made, so it is set before the settings check:
    // without settings it stays there holding the error, and later callers get that error instead
    // of a second start.
    state.pending = std::make_shared<Completer<void>>();
    const BackendSettings settings =
        state.overrides.settings ? *state.overrides.settings : BackendSettings::fromEnvironment();
    if (!settings.configured()) {
        state.pending->completeError(std::make_exception_ptr(BackendNotConfiguredException()));
        return;
    }
    std::shared_ptr<HttpClient> inner = state.overrides.httpClient
                                            ? state.overrides.httpClient
                                            : std::make_shared<SoupHttpClient>();
    state.guard = std::make_shared<StalledRequestGuard>(std::move(inner));
    std::shared_ptr<services::SecretStore> store =
        state.overrides.sessionStore ? state.overrides.sessionStore
                                     : std::make_shared<services::LibsecretStore>();
    state.client = std::make_unique<BackendClient>(settings, state.guard, std::move(store));
    spawn(runInitialization(*state.client, state.pending), "backend start");
}

}  // namespace

void setBackendStartupOverrides(BackendStartupOverrides overrides) {
    startup().overrides = std::move(overrides);
}

Task<void> ensureSupabaseInitialized() {
    if (!startup().pending) {
        start();
    }
    auto wait = startup().pending->future();
    co_await std::move(wait);
}

BackendClient* supabaseClientOrNull() {
    return startup().initialized ? startup().client.get() : nullptr;
}

BackendClient* supabaseClient() {
    if (!startup().pending) {
        start();
    }
    return startup().client.get();
}

void endBackendRequestsInFlight(std::chrono::milliseconds bound) {
    // The copy keeps the guard alive while the loop below runs other code; it is null when no
    // client was created.
    const std::shared_ptr<StalledRequestGuard> guard = startup().guard;
    if (!guard) {
        return;
    }
    const auto deadline = std::chrono::steady_clock::now() + bound;
    for (;;) {
        // Aborting again on each turn also catches a request that a resumed waiter sends
        // meanwhile.
        guard->abortInFlight();
        pumpMainLoop();
        // Checked after the round, so even a bound of zero aborts and pumps once.
        if (guard->inFlight() == 0 || std::chrono::steady_clock::now() >= deadline) {
            break;
        }
        // An aborted transfer lets go on a later turn of the loop.
        g_usleep(1000);
    }
    // The last waiters resumed by the aborts run before the loop stops for good.
    pumpMainLoop();
}

Task<std::optional<std::string>> freshSupabaseAccessTokenOrNull(bool forceRefresh) {
    try {
        auto wait = ensureSupabaseInitialized();
        co_await std::move(wait);
        BackendClient* client = supabaseClientOrNull();
        if (client == nullptr || !client->auth().currentSession()) {
            co_return std::nullopt;
        }
        auto token = client->auth().accessToken(forceRefresh);
        co_return co_await std::move(token);
    } catch (const std::exception&) {
        co_return std::nullopt;
    }
}

}  // namespace kestrova::backend
