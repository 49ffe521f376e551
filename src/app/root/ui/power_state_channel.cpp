/*
 * Asks the platform one yes-or-no question over a method channel and turns the callback's reply
 * into an optional that the caller can await.
 */
#include "app/root/ui/power_state_channel.h"

#include "core/async/completer.h"

namespace kestrova::app {
namespace {

Task<std::optional<bool>> askPowerSaving(engine::Messenger* messenger) {
    Completer<std::optional<bool>> answer;
    messenger->send(kPowerStateChannel, engine::MethodCall{"isPowerSaving", nullptr},
                    [answer](engine::MethodResponse response) mutable {
                        std::optional<bool> saving;
                        // An error reply or a value that is not a boolean leaves the optional
                        // empty, and the wait still completes.
                        if (response.isSuccess() && response.value.is_boolean()) {
                            saving = response.value.get<bool>();
                        }
                        answer.complete(saving);
                    });
    auto wait = answer.future();
    co_return co_await std::move(wait);
}

}  // namespace

std::function<Task<std::optional<bool>>()> powerStateQuery(engine::Messenger& messenger) {
    return [messenger = &messenger] { return askPowerSaving(messenger); };
}

}  // namespace kestrova::app
