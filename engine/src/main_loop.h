// Runs work on the GLib main loop (the default main context), from any thread.
#pragma once

#include <functional>

// Internal to the engine library: not exported.
#pragma GCC visibility push(hidden)
namespace kestrova::engine::detail {

// Queues `work` at default priority; it runs in a later main-loop iteration, never inside this
// call. Exceptions it throws are logged and dropped, so none unwinds through GLib.
void postToMainLoop(std::function<void()> work);

}  // namespace kestrova::engine::detail
#pragma GCC visibility pop
