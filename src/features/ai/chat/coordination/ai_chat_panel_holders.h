// The app-wide holders the chat panel listens to: a pending request from elsewhere in the app to
// open the chat, the turn stop counter, and whether the AI surfaces exist in this build. Senders
// set the request or raise the counter; the panel takes the request out so it is handled once.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "core/state/notifier.h"
#include "core/state/provider.h"

namespace Gtk {
class Widget;
}

namespace kestrova::ai {

class AiChatRunCoordinator;

// What a presenter gets to show the chat in a view of its choosing (the AI sheet over a note).
struct AiChatPanelPresentation {
    std::int64_t thoughtId = 0;
    // A panel of the feature's one state; `onClose` is the host's back action.
    std::function<std::unique_ptr<Gtk::Widget>(std::function<void()> onClose)> buildPanel{};
    std::shared_ptr<AiChatRunCoordinator> coordinator{};
    std::function<std::optional<std::string>()> currentConversationId{};
    std::function<std::optional<std::int64_t>()> latestAnswerId{};
};

struct AiChatLaunchRequest {
    std::int64_t thoughtId = 0;
    std::string title{};
    std::string excerpt{};
    std::optional<std::string> conversationId{};
    bool sensitive = false;
    std::function<void(AiChatPanelPresentation)> presenter{};
};

class AiChatLaunchRequestNotifier : public Notifier<std::optional<AiChatLaunchRequest>> {
  public:
    std::optional<AiChatLaunchRequest> build() override { return std::nullopt; }
    void request(AiChatLaunchRequest request) { setState(std::move(request)); }
    std::optional<AiChatLaunchRequest> take() {
        std::optional<AiChatLaunchRequest> value = state();
        if (value) {
            setState(std::nullopt);
        }
        return value;
    }
};
inline const auto aiChatLaunchRequestProvider =
    NotifierProvider<AiChatLaunchRequestNotifier>({.name = "aiChatLaunchRequestProvider"});

// Raised to stop the quick AI bar's running reply; only growth counts.
class AiTurnStopSignalNotifier : public Notifier<std::int64_t> {
  public:
    std::int64_t build() override { return 0; }
    void raise() { setState(state() + 1); }
};
inline const auto aiTurnStopSignalProvider =
    NotifierProvider<AiTurnStopSignalNotifier>({.name = "aiTurnStopSignalProvider"});

inline const auto aiSurfacesEnabledProvider =
    Provider<bool>([](Ref&) { return true; }, {.name = "aiSurfacesEnabledProvider"});

}  // namespace kestrova::ai
