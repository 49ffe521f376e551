// The process-wide start of the backend client: created once, with the stall guard around the
// HTTP client (an injected one for tests, else libsoup), its stored session read back in the
// background. A failed start is not retried within the process.
#pragma once

#include <chrono>
#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "core/async/task.h"
#include "services/backend/backend_client.h"

namespace kestrova::backend {

struct BackendStartupOverrides {
    std::shared_ptr<HttpClient> httpClient;               // default: SoupHttpClient
    std::shared_ptr<services::SecretStore> sessionStore;  // default: the desktop keyring
    std::optional<BackendSettings> settings;              // default: fromEnvironment()
};

// Test hook: what the next first start uses. Only before the first ensureSupabaseInitialized.
void setBackendStartupOverrides(BackendStartupOverrides overrides);

// Main thread. The first call starts the client; every call returns a task that waits for that
// one start (and rethrows its failure). A build without backend settings fails with
// BackendNotConfiguredException.
Task<void> ensureSupabaseInitialized();

// The client once its start has succeeded, else null.
BackendClient* supabaseClientOrNull();

// The client for the sync engine: starts it without waiting and returns it (null only when the
// backend is not configured).
BackendClient* supabaseClient();

// Main thread; the app's teardown. Every request of the client still in flight ends with
// RequestAbortedException, and the loop runs until their waiters and the aborted transfers have
// unwound, for at most `bound`: no loop runs after the app, so a waiter left suspended then would
// never resume.
void endBackendRequestsInFlight(std::chrono::milliseconds bound);

// The signed-in user's access token, refreshed when it expires soon (always with
// `forceRefresh`), or none; failures are swallowed.
Task<std::optional<std::string>> freshSupabaseAccessTokenOrNull(bool forceRefresh = false);

}  // namespace kestrova::backend
