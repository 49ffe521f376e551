// What reaches the running application from outside: links the browser hands over (at start and
// later) and the command lines of later starts, which the launcher passes to this instance
// rather than starting a second process on the same database.
#include <glibmm/main.h>

#include "app/router/app_router.h"
#include "app/startup/deep_link.h"
#include "app/startup/later_starts.h"
#include "app/ui/account_wiring.h"
#include "app/ui/main_app.h"
#include "engine/method_channel.h"
#include "features/home_screen/providers/capture_request_provider.h"

namespace kestrova::app {

void MainApp::connectStarts() {
    engine::Messenger::instance().setHandler(
        kDeepLinkChannel,
        [this](const engine::MethodCall& call, std::shared_ptr<engine::MethodReply> reply) {
            if (call.method == "open" && call.arguments.is_string() && account_) {
                account_->openLink(call.arguments.get<std::string>());
            }
            reply->success();
        });
    // After the constructor: the links open pages, which need the whole shell.
    Glib::signal_idle().connect_once([this, alive = lifetime_.token()] {
        if (!alive.isAlive()) {
            return;
        }
        for (const auto& link : takeStartupLinks()) {
            account_->openLink(link);
        }
        setLaterStartHandler([this](const LaterStart& start) {
            for (const auto& link : start.links) {
                account_->openLink(link);
            }
            if (start.capture) {
                openCapture();
            }
        });
    });
}

void MainApp::openCapture() {
    if (appRouter().currentLocation() != "/") {
        appRouter().go("/");
    }
    container_.notifier(home::captureRequestProvider)->request();
}

}  // namespace kestrova::app
