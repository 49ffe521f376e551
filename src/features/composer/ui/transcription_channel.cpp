/*
 * Bridges the method channel's callback to an awaitable task: success settles a completer with the
 * value, and an error or any other outcome settles it with a TranscriptionPlatformError.
 */
#include "features/composer/ui/transcription_channel.h"

#include "core/async/completer.h"
#include "engine/method_channel.h"

namespace kestrova::composer {

TranscriptionInvoker channelTranscriptionInvoker() {
    return [](std::string method, nlohmann::json arguments) -> Task<nlohmann::json> {
        Completer<nlohmann::json> answer;
        engine::MethodChannel channel(kTranscriptionChannel);
        channel.invokeMethod(
            std::move(method), std::move(arguments),
            [answer](engine::MethodResponse response) mutable {
                if (response.isSuccess()) {
                    answer.complete(response.value);
                } else if (response.isError()) {
                    answer.completeError(std::make_exception_ptr(
                        TranscriptionPlatformError(response.errorCode, response.errorMessage)));
                } else {
                    answer.completeError(std::make_exception_ptr(
                        TranscriptionPlatformError("not_implemented", "Not implemented")));
                }
            });
        // The lambda is a plain function, not a coroutine, so the method is invoked during the
        // call itself and the caller awaits the completer's future.
        return answer.future();
    };
}

}  // namespace kestrova::composer
