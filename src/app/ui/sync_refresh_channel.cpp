/*
 * Sends a sync pass's outcome over a method channel and turns the callback reply into something a
 * coroutine can await: success completes the task, any other reply makes it throw.
 */
#include "app/ui/sync_refresh_channel.h"

#include <stdexcept>

#include "app/startup/headless_sync.h"
#include "core/async/completer.h"

namespace kestrova::app {

Task<void> reportSyncRefresh(engine::Messenger& messenger, bool success) {
    Completer<void> answered;
    engine::MethodChannel channel(kSyncRefreshChannel, messenger);
    // The handler's copy of the completer settles the future awaited below. Only an error reply
    // brings its code into the message; other failures read "not implemented".
    channel.invokeMethod(
        kSyncRefreshFinishedMethod, {{"success", success}},
        [answered](engine::MethodResponse response) mutable {
            if (response.isSuccess()) {
                answered.complete();
            } else {
                answered.completeError(std::make_exception_ptr(std::runtime_error(
                    "sync refresh report failed: " +
                    (response.isError() ? response.errorCode : std::string("not implemented")))));
            }
        });
    auto done = answered.future();
    co_await std::move(done);
}

Task<void> reportSyncRefreshOnChannel(bool success) {
    return reportSyncRefresh(engine::Messenger::instance(), success);
}

}  // namespace kestrova::app
