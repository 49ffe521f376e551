/*
 * Leads the search model from the first check to an installed file or to a state that says why
 * not. build publishes the first state and spawns a run; maybeInstall keeps runs from overlapping,
 * and decide carries out a single run, from the look at the disk through network and policy to the
 * installer. Every state change passes through setState, which also tells the listener. After
 * dispose, a run already under way may continue, but its states are dropped.
 */
#include "features/ai/embeddings/services/search_model_install_controller.h"

#include "core/async/main_loop.h"
#include "core/log/debug_log.h"

namespace kestrova::embeddings {

using S = SearchModelInstallStatus;

SearchModelInstallController::SearchModelInstallController(Ports ports)
    : ports_(std::move(ports)) {}

// An equal state is dropped, so repeated progress reports with the same content don't reach the
// listener.
void SearchModelInstallController::setState(SearchModelInstallState next) {
    if (!alive_ || next == state_) {
        return;
    }
    state_ = std::move(next);
    if (ports_.onState) {
        ports_.onState(state_);
    }
}

namespace {

// Waits for the main loop first, so the run begins after build has returned. The shared pointer in
// the frame keeps the controller alive until the run ends.
Task<void> firstRun(std::shared_ptr<SearchModelInstallController> controller) {
    co_await onMain();
    auto run = controller->maybeInstall(false);
    co_await std::move(run);
}

}  // namespace

void SearchModelInstallController::build() {
    if (!ports_.supported) {
        ports_.installer->cancel();
        setState({S::unsupported, std::nullopt, std::nullopt, std::nullopt});
        return;
    }
    setState({S::checking, std::nullopt, std::nullopt, std::nullopt});
    // shared_from_this needs a controller already owned by a shared_ptr, so build can't be called
    // from the constructor.
    spawn(firstRun(shared_from_this()), "search model install");
}

void SearchModelInstallController::conditionsChanged() {
    if (ports_.supported && alive_) {
        spawn(maybeInstall(false), "search model install");
    }
}

// Only asks the installer to stop. The state changes later, when the install throws
// SearchModelInstallCancelled and decide turns that into "Paused.".
bool SearchModelInstallController::pause() {
    return ports_.installer->cancel();
}

// If a run is still ending when build spawns the next one, that call becomes the rerun of the
// first.
void SearchModelInstallController::remove() {
    ports_.installer->cancel();
    ports_.installer->removeAll();
    build();  // back to checking, told to the listener like any other change
}

// Two conditionsChanged calls and one downloadNow during a run lead to a single further run, with
// asked true. The loop then goes on for as long as new requests arrive during a run.
Task<void> SearchModelInstallController::maybeInstall(bool userAsked) {
    if (!alive_) {
        co_return;
    }
    if (running_) {
        rerunRequested_ = true;
        rerunUserAsked_ = rerunUserAsked_ || userAsked;
        co_return;
    }
    auto self = shared_from_this();
    bool asked = userAsked;
    while (true) {
        running_ = true;
        ++runs_;
        try {
            auto run = decide(asked);
            co_await std::move(run);
        } catch (...) {
            // Must be cleared before the error leaves; otherwise later calls would only note a
            // rerun and no run would start again.
            running_ = false;
            throw;
        }
        running_ = false;
        if (!rerunRequested_ || !alive_) {
            break;
        }
        // Taken over before the flags are cleared, so that requests made during the rerun count
        // afresh.
        asked = rerunUserAsked_;
        rerunRequested_ = false;
        rerunUserAsked_ = false;
    }
}

// The order of the tests matters: a model already on disk counts as installed before support,
// offer or network are looked at.
Task<void> SearchModelInstallController::decide(bool userAsked) {
    SearchModelInstaller& installer = *ports_.installer;
    if (const auto installed = installer.installedModelPath()) {
        setState({S::installed, std::nullopt, std::nullopt, installed->string()});
        co_return;
    }
    if (!ports_.supported) {
        setState({S::unsupported, std::nullopt,
                  "Search by meaning needs llama.cpp, which is not in this build.", std::nullopt});
        co_return;
    }
    // A build that offers no model (no size, or neither a digest nor a pinned commit whose digest
    // the hub publishes) can never install one: search uses note text, which is no failure the
    // user could act on.
    if (!installer.file().offered()) {
        setState({S::unsupported, std::nullopt,
                  "No search model is offered for this build. Search uses note text.",
                  std::nullopt});
        co_return;
    }
    // Missing ports fall back to the cautious side: an unknown network is not unmetered, and
    // wifiOnly then makes the run wait unless the user asked.
    const ai::NetworkKind network =
        ports_.networkKind ? ports_.networkKind() : ai::NetworkKind::unknown;
    const SearchModelDownloadPolicy policy =
        ports_.policy ? ports_.policy() : SearchModelDownloadPolicy::wifiOnly;
    if (network != ai::NetworkKind::unmetered) {
        // Offline stops even a run the user asked for; the policy is consulted only when there is
        // some connection.
        if (network == ai::NetworkKind::offline) {
            setState(
                {S::waitingForNetwork, std::nullopt, "Waiting for a connection.", std::nullopt});
            co_return;
        }
        if (!userAsked && policy != SearchModelDownloadPolicy::always) {
            setState({S::waitingForNetwork, std::nullopt, "Waiting for Wi-Fi.", std::nullopt});
            co_return;
        }
    }
    std::string failure;
    bool paused = false;
    try {
        // Holds a bare this, which works because maybeInstall keeps the controller alive for the
        // whole run.
        auto progress = [this](SearchModelInstallProgress p) {
            const S status = p.stage == SearchModelInstallStage::downloading ? S::downloading
                             : p.stage == SearchModelInstallStage::verifying ? S::verifying
                                                                             : S::compiling;
            setState({status, p.fraction(), std::nullopt, std::nullopt});
        };
        auto installing = installer.install(progress);
        const auto path = co_await std::move(installing);
        setState({S::installed, std::nullopt, std::nullopt, path.string()});
        co_return;
    } catch (const SearchModelInstallCancelled&) {
        // Caught ahead of std::exception, so that a pause is not shown as a failed download.
        paused = true;
    } catch (const std::exception& e) {
        failure = e.what();
    }
    if (paused) {
        setState({S::waitingForNetwork, std::nullopt, "Paused.", std::nullopt});
    } else {
        debugLog("Search model install failed: ", "SEARCH_MODEL", failure);
        setState({S::failed, std::nullopt, failure, std::nullopt});
    }
}

}  // namespace kestrova::embeddings
