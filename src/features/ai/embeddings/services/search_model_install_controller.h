// SearchModelInstallController: decides when the search model is fetched (network kind, download
// policy, "Download now"), runs one install at a time and publishes the install state.
#pragma once

#include <functional>
#include <memory>

#include "core/async/task.h"
#include "features/ai/embeddings/services/search_model_installer.h"
#include "features/ai/runtime/services/local_ai_setup_wizard_logic.h"

namespace kestrova::embeddings {

class SearchModelInstallController
    : public std::enable_shared_from_this<SearchModelInstallController> {
  public:
    struct Ports {
        bool supported = false;  // llama.cpp loads in this build
        std::shared_ptr<SearchModelInstaller> installer;
        std::function<ai::NetworkKind()> networkKind;
        std::function<SearchModelDownloadPolicy()> policy;
        std::function<void(const SearchModelInstallState&)> onState;
    };

    explicit SearchModelInstallController(Ports ports);

    // The first state; when supported, one run right after (on the main loop).
    void build();
    const SearchModelInstallState& state() const { return state_; }

    // One run at a time: calls during a run ask for exactly one more, user-asked when any was.
    Task<void> maybeInstall(bool userAsked);
    // "Download now": on any connection but none, whatever the policy.
    Task<void> downloadNow() { return maybeInstall(true); }
    // "Pause": the running download or verification stops and the state reads "Paused.".
    bool pause();
    // The network or the policy changed.
    void conditionsChanged();
    // Deletes the model files and starts again from checking.
    void remove();
    void dispose() { alive_ = false; }

    int runCount() const { return runs_; }

  private:
    Task<void> decide(bool userAsked);
    void setState(SearchModelInstallState next);

    Ports ports_;
    SearchModelInstallState state_;
    bool alive_ = true;
    bool running_ = false;
    bool rerunRequested_ = false;
    bool rerunUserAsked_ = false;
    int runs_ = 0;
};

}  // namespace kestrova::embeddings
