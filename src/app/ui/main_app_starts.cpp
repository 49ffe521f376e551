// What reaches the running application from outside: links the browser hands over (at start and
// later) and the command lines of later starts, which the launcher passes to this instance
// rather than starting a second process on the same database.
#include <glibmm/main.h>

#include <algorithm>

#include "app/frame/ui/app_frame.h"
#include "app/frame/ui/custom_snackbar.h"
#include "app/router/app_router.h"
#include "app/startup/deep_link.h"
#include "app/startup/later_starts.h"
#include "app/ui/account_wiring.h"
#include "app/ui/main_app.h"
#include "core/log/debug_log.h"
#include "engine/method_channel.h"
#include "features/home_screen/providers/capture_request_provider.h"
#include "notes/providers/repository_providers.h"

namespace kestrova::app {

// Turns links and capture requests from outside into navigation. The channel handler is set at
// once, while startup links and the later-start handler wait for the main loop's first idle
// moment. Links from all three sources meet in openLink, which sends note links to openThoughtLink
// and the rest to the account. A note is looked up asynchronously, so the code checks that the app
// is still alive before it navigates.
void MainApp::connectStarts() {
    engine::Messenger::instance().setHandler(
        kDeepLinkChannel,
        [this](const engine::MethodCall& call, std::shared_ptr<engine::MethodReply> reply) {
            if (call.method == "open" && call.arguments.is_string()) {
                openLink(call.arguments.get<std::string>());
            }
            // The reply is sent for other methods and non-string arguments too, so the sender is
            // never left waiting.
            reply->success();
        });
    // After the constructor: the links open pages, which need the whole shell.
    Glib::signal_idle().connect_once([this, alive = lifetime_.token()] {
        // The idle callback can run after MainApp is gone; the token is checked before this is
        // touched.
        if (!alive.isAlive()) {
            return;
        }
        for (const auto& link : takeStartupLinks()) {
            openLink(link);
        }
        // Set after the startup links have been handed on, so those go ahead of any from a later
        // start.
        setLaterStartHandler([this](const LaterStart& start) {
            for (const auto& link : start.links) {
                openLink(link);
            }
            if (start.capture) {
                openCapture();
            }
        });
    });
}

void MainApp::openLink(const std::string& link) {
    if (auto key = thoughtLinkKey(link)) {
        openThoughtLink(std::move(*key));
    } else if (account_) {
        // Without an account wiring, a link that is not a note link is dropped.
        account_->openLink(link);
    }
}

void MainApp::openThoughtLink(std::string key) {
    // Both coroutine lambdas capture nothing and take what they need as parameters: parameters are
    // kept in the coroutine's frame, whereas captures would die with the lambda when this method
    // returns.
    auto find = [](std::shared_ptr<notes::ThoughtsRepository> repository,
                   std::string key) -> Task<std::optional<db::Thought>> {
        const bool numeric =
            std::all_of(key.begin(), key.end(), [](char c) { return c >= '0' && c <= '9'; });
        // Any 18-digit number fits in 64 bits, so stoll can't overflow. Key "42" is tried as local
        // id 42 first and then as a sync id; a 19-digit key goes straight to the sync id.
        if (numeric && key.size() <= 18) {
            auto reading = repository->getThoughtById(std::stoll(key));
            if (auto found = co_await std::move(reading)) {
                co_return found;
            }
        }
        auto reading = repository->getThoughtBySyncId(key);
        co_return co_await std::move(reading);
    };
    auto run = [](MainApp* self, LifetimeToken alive,
                  Task<std::optional<db::Thought>> finding) -> Task<void> {
        std::optional<db::Thought> note;
        try {
            note = co_await std::move(finding);
        } catch (const std::exception& e) {
            // A failed lookup is only logged; note stays empty, and the user gets the same message
            // as for a missing note.
            debugLog(std::string("Opening a note link failed: ") + e.what());
        }
        if (!alive.isAlive()) {
            co_return;
        }
        if (!note || note->deleted) {
            if (self->frame_) {
                SnackbarOptions options;
                options.isError = true;
                showCustomSnackbar(*self->frame_, "This note is no longer available", options);
            }
            co_return;
        }
        // An archived note is not in the list: it opens on its own page.
        if (note->archived) {
            appRouter().pushNamed("edit-thought", {{"id", std::to_string(note->id)}});
            co_return;
        }
        // The token is the current time in microseconds, so opening the same note again later
        // makes a different route.
        appRouter().goNamed("home", {},
                            {{"openToken", std::to_string(DateTime::now().epochMicros)}},
                            HomeThoughtNavigationTarget{note->id, note->riverId, true});
    };
    spawn(run(this, lifetime_.token(),
              find(container_.read(notes::thoughtsRepositoryProvider), std::move(key))),
          "open note link");
}

void MainApp::openCapture() {
    // Home is brought up first, and only if it isn't the current location; the capture request
    // follows.
    if (appRouter().currentLocation() != "/") {
        appRouter().go("/");
    }
    container_.notifier(home::captureRequestProvider)->request();
}

}  // namespace kestrova::app
