// Where AI run coordination plugs into the app: the shell's start-up chore creates the run
// coordinator (so saved runs are recovered even when the chat is never opened), the
// coordinator reads the sensitive-notes access and the app's lifecycle, and the exit gives it
// at most 2 s to save and release running replies.
#pragma once

#include <functional>
#include <optional>

#include "app/root/root_ports.h"
#include "core/state/providers.h"

namespace kestrova::app {

// The chat tables' part in cloud sync: whether sync may run now, and an upload of what the
// local-change watcher holds, without its settling delay.
struct AiChatSyncLink {
    std::function<bool()> allowed;
    std::function<Task<void>()> uploadNow;
};

// `lifecycle` is the shell's current state (none before its first report).
void connectAiRunCoordinator(RootServices& services, ProviderContainer& container,
                             std::function<std::optional<AppLifecycleState>()> lifecycle,
                             AiChatSyncLink sync);
// Runs only when the coordinator exists; bounded by 2 s.
void releaseAiRunsOnExit(ProviderContainer& container);
// The same without blocking, for the window's quit: the application quits once it is done.
Task<void> releaseAiRunsBeforeQuit(ProviderContainer& container);

}  // namespace kestrova::app
