/*
 * Checks that the root's callbacks are set before the root relies on them. One list of named
 * ports, forEachPort, serves two passes: the first collects the names of unset ports, the second
 * fills those ports with callbacks that do nothing or give an empty answer. The fill happens only
 * in non-strict mode and with a database port present; otherwise one exception names all the unset
 * ports. The dependencies are changed in place, and the returned names describe them as they were
 * before the fill.
 */
#include "app/root/root_composition.h"

#include <glib.h>

#include <functional>
#include <type_traits>
#include <utility>

#include "app/root/main_app_state.h"
#include "app/root/root_services.h"

namespace kestrova::app {

namespace {

// Tells at compile time whether a port returns a Task and, if so, what the task yields, so that
// inert can pick a matching empty answer.
template <typename T>
struct TaskValue {
    static constexpr bool isTask = false;
};
template <typename T>
struct TaskValue<Task<T>> {
    static constexpr bool isTask = true;
    using Value = T;
};

Task<void> settledVoid() {
    co_return;
}

template <typename T>
Task<T> settled() {
    // The value is the empty one of its type: an unset sync.hasPassword answers false, so
    // performAutoSync ends without calling runSync.
    co_return T{};
}

// What an unset port does in a release build: nothing, or the empty answer of its type.
template <typename R, typename... Args>
std::function<R(Args...)> inert(const std::function<R(Args...)>&) {
    // The port passed in serves only to deduce the signature and is not read. The arguments are
    // accepted and ignored.
    return [](Args...) -> R {
        if constexpr (std::is_void_v<R>) {
            return;
        } else if constexpr (TaskValue<R>::isTask) {
            using Value = typename TaskValue<R>::Value;
            if constexpr (std::is_void_v<Value>) {
                return settledVoid();
            } else {
                return settled<Value>();
            }
        } else {
            // For a pointer result this is null, so callers must test it, as startRealtimeSignals
            // does with the signals object.
            return R{};
        }
    };
}

// Calls `visit(name, port)` for every port the composition must set.
template <typename Deps, typename Visit>
void forEachPort(Deps& deps, Visit&& visit) {
    // A port missing from this list is neither reported nor filled, so its callers must test it
    // before the call, as they do for sync.confirmAccount and sync.readSyncMark. Deps may be
    // const, for the check, or mutable, for the fill.
    visit("database", deps.database);
    auto& sync = deps.sync;
    visit("sync.startWatcher", sync.startWatcher);
    visit("sync.stopWatcher", sync.stopWatcher);
    visit("sync.flushWatcher", sync.flushWatcher);
    visit("sync.runSync", sync.runSync);
    visit("sync.passRunning", sync.passRunning);
    visit("sync.hasPassword", sync.hasPassword);
    visit("sync.getPassword", sync.getPassword);
    visit("sync.fetchLatestServerSequence", sync.fetchLatestServerSequence);
    visit("sync.makeRealtimeSignals", sync.makeRealtimeSignals);
    visit("sync.isPowerSaving", sync.isPowerSaving);
    visit("sync.errorCodeOf", sync.errorCodeOf);
    visit("sync.requireReauth", sync.requireReauth);
    visit("sync.reportIssue", sync.reportIssue);
    visit("sync.clearGenericIssue", sync.clearGenericIssue);
    visit("sync.serverAnswered", sync.serverAnswered);
    auto& services = deps.services;
    visit("services.reportLifecycleToVault", services.reportLifecycleToVault);
    visit("services.bringUpAiRunCoordinator", services.bringUpAiRunCoordinator);
    visit("services.bringUpCompanionSync", services.bringUpCompanionSync);
    visit("services.requestMediaPrefetch", services.requestMediaPrefetch);
    visit("services.startNotificationScheduler", services.startNotificationScheduler);
    visit("services.dailyRecall", services.dailyRecall);
    visit("services.runRecapAggregation", services.runRecapAggregation);
    visit("services.seedWelcomeNotes", services.seedWelcomeNotes);
    visit("services.runMarkdownMigration", services.runMarkdownMigration);
    visit("services.flushPendingRelabels", services.flushPendingRelabels);
    visit("services.prepareModelFolders", services.prepareModelFolders);
    visit("services.whenNotesReadable", services.whenNotesReadable);
    auto& account = deps.account;
    visit("account.clearAccountMismatch", account.clearAccountMismatch);
    visit("account.rememberLastAccount", account.rememberLastAccount);
    visit("account.invalidateSyncUsage", account.invalidateSyncUsage);
    visit("account.invalidateLegalStatus", account.invalidateLegalStatus);
    auto& navigation = deps.navigation;
    visit("navigation.currentLocation", navigation.currentLocation);
    visit("navigation.push", navigation.push);
    visit("navigation.takeDeferredLocation", navigation.takeDeferredLocation);
    auto& prompts = deps.prompts;
    visit("prompts.maybePromptLegalAcceptance", prompts.maybePromptLegalAcceptance);
    visit("prompts.showAccountMismatchPrompt", prompts.showAccountMismatchPrompt);
    visit("prompts.onErrorReportConsentNeeded", prompts.onErrorReportConsentNeeded);
    visit("prompts.forgetLegalPromptKey", prompts.forgetLegalPromptKey);
    visit("prompts.cancelPending", prompts.cancelPending);
}

std::string joined(const std::vector<std::string>& names) {
    std::string out;
    for (const std::string& name : names) {
        // The separator goes in front of later names only, so two names give "a, b" and an empty
        // list gives an empty string.
        out += out.empty() ? name : ", " + name;
    }
    return out;
}

}  // namespace

std::vector<std::string> unsetRootPorts(const RootDependencies& deps) {
    std::vector<std::string> unset;
    forEachPort(deps, [&unset](const char* name, const auto& port) {
        if (!port) {
            unset.emplace_back(name);
        }
    });
    return unset;
}

std::vector<std::string> checkRootComposition(RootDependencies& deps, bool strict) {
    // Collected before anything is filled; afterwards the ports would all look set.
    std::vector<std::string> unset = unsetRootPorts(deps);
    if (unset.empty()) {
        return unset;
    }
    const std::string message = "Root ports left unset: " + joined(unset);
    if (strict || !deps.database) {
        throw RootCompositionError(message);
    }
    // Logged in every build: the debug log is silent outside Debug builds.
    g_warning("%s", message.c_str());
    // A failed pass is still classed, so an expired session is still told apart from the rest.
    if (!deps.sync.errorCodeOf) {
        deps.sync.errorCodeOf = &sessionOrGenericFailure;
    }
    forEachPort(deps, [](const char*, auto& port) {
        // Ports that were set keep their callbacks.
        if (!port) {
            port = inert(port);
        }
    });
    return unset;
}

}  // namespace kestrova::app
