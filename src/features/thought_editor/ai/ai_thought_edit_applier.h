// Accepted AI edit offers for the note open in one editor: taken from the offer list in a
// deferred step after it changed, queued, and applied one after another as ordinary undoable
// edits, each followed by a save and a toast. Text it adds is recorded as landed, so the
// editor highlights it for a moment. Main thread only.
#pragma once

#include <deque>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "core/async/lifetime_guard.h"
#include "core/async/task.h"
#include "core/async/timer_source.h"
#include "core/state/provider_container.h"
#include "features/ai/chat/providers/ai_landed_text.h"
#include "features/ai/chat/providers/ai_thought_edit_offers.h"
#include "features/thought_editor/state/note_action_flows.h"
#include "features/thought_editor/state/thought_editor_state.h"

namespace kestrova::thought_editor {

namespace AiEditTexts {
inline constexpr const char* kApplied = "Change applied. Undo if it is not what you wanted.";
inline constexpr const char* kEmpty = "That change was empty, so nothing was applied.";
inline constexpr const char* kStale =
    "That part of the thought has changed, so the edit was not applied.";
inline constexpr const char* kAmbiguous =
    "The edit matched more than one place, so it was not applied.";
}  // namespace AiEditTexts

struct AiThoughtEditApplierPorts {
    // The app's offer list; without it nothing is ever taken.
    ProviderContainer* container = nullptr;
    // Text the applied edits add is recorded here; optional.
    ai::AiLandedText* landed = nullptr;
    // Where the toasts go (success with the sparkle icon).
    std::function<void(const EditorToast&)> toast;
    // The deferred take-and-apply step runs on this source (the main loop's when not given).
    std::shared_ptr<TimerSource> timers;
};

class AiThoughtEditApplier {
  public:
    AiThoughtEditApplier(ThoughtEditorState& state, AiThoughtEditApplierPorts ports);
    ~AiThoughtEditApplier();
    AiThoughtEditApplier(const AiThoughtEditApplier&) = delete;
    AiThoughtEditApplier& operator=(const AiThoughtEditApplier&) = delete;

    // The offer list changed: accepted offers for the open note are taken in a deferred step.
    void offersChanged(const std::vector<ai::AiThoughtEditOffer>& offers);
    void enqueue(ai::AiThoughtEditOffer proposal);
    // Applies the queue in order; returns at once while another drain runs. A failing apply
    // propagates after the flag is cleared.
    Task<void> drain();
    Task<void> apply(ai::AiThoughtEditOffer proposal);
    bool isDraining() const { return draining_; }
    // The editor shows another note: the chat's register of open editors follows it, so accepted
    // offers for that note come here.
    void followOpenThought();
    std::size_t queued() const { return queue_.size(); }

  private:
    void takeAccepted(std::vector<std::string> ids);
    void placeCaretAfter(const std::vector<BlockPtr>& added);

    ThoughtEditorState& state_;
    AiThoughtEditApplierPorts ports_;
    LifetimeGuard guard_;
    std::deque<ai::AiThoughtEditOffer> queue_;
    bool draining_ = false;
    std::optional<std::int64_t> mounted_;
    std::optional<ProviderSubscription> subscription_;
    std::vector<std::string> pendingIds_;
    std::unique_ptr<TimerHandle> deferred_;
};

}  // namespace kestrova::thought_editor
