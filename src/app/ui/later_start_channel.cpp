#include "app/ui/later_start_channel.h"

#include <string>
#include <vector>

#include "app/startup/later_starts.h"
#include "engine/engine_api.h"

namespace kestrova::app {

void listenForLaterStarts(engine::Messenger& messenger) {
    messenger.setHandler(
        engine::kCommandLineChannel,
        [](const engine::MethodCall& call, std::shared_ptr<engine::MethodReply> reply) {
            if (call.method != "handle" || !call.arguments.is_array()) {
                reply->notImplemented();
                return;
            }
            std::vector<std::string> arguments;
            for (const auto& argument : call.arguments) {
                if (argument.is_string()) {
                    arguments.push_back(argument.get<std::string>());
                }
            }
            receiveLaterStart(arguments);
            reply->success();
        });
}

void stopListeningForLaterStarts(engine::Messenger& messenger) {
    messenger.setHandler(engine::kCommandLineChannel, {});
}

}  // namespace kestrova::app
