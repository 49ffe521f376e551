#include "app/ui/feedback_wiring.h"

#include "app/router/app_router.h"
#include "app/router/ui/screen_registry.h"
#include "core/error_report/error_reporting.h"
#include "features/feedback/models/app_build_version.h"
#include "features/feedback/services/feedback_mail.h"
#include "features/feedback/services/feedback_system_info.h"
#include "features/feedback/widgets/feedback_screen.h"
#include "features/settings_screen/ui/shell/settings_navigator.h"

namespace kestrova::app {

namespace {

// The route's own back: the page below it, or the notes when it is the only page.
void popOrHome() {
    if (appRouter().canPop()) {
        appRouter().pop();
    } else {
        appRouter().go("/");
    }
}

}  // namespace

std::unique_ptr<Gtk::Widget> makeFeedbackPage(std::function<FeedbackAccountState()> account,
                                              std::function<void()> back) {
    // The system's description is read once per page: a few hundred bytes of os-release.
    const auto system = feedback::loadFeedbackSystemInfo().osVersion;
    auto details = [account = std::move(account), system] {
        feedback::FeedbackDeviceDetails out;
        out.app = feedback::builtAppVersion();
        out.system = system;
        if (account) {
            const FeedbackAccountState state = account();
            out.signedIn = state.signedIn;
            out.syncing = state.syncing;
        }
        return out;
    };
    auto form = std::make_shared<feedback::FeedbackFormModel>(
        std::make_shared<feedback::DesktopFeedbackMail>(), error_report::appErrorLog(),
        std::move(details));
    // The arrow belongs to the screen, so it can find the screen's navigator when pressed.
    auto self = std::make_shared<Gtk::Widget*>(nullptr);
    auto screen = std::make_unique<feedback::FeedbackScreen>(
        std::move(form), error_report::appErrorReporter(), [self, back = std::move(back)] {
            if (*self != nullptr) {
                settings::settingsPageBack(**self, back);
            }
        });
    *self = screen.get();
    screen->show_all();
    return screen;
}

void installFeedbackScreen(std::function<FeedbackAccountState()> account) {
    appScreenRegistry().setFactory(ScreenKind::feedback,
                                   [account](const ScreenContext&) -> std::unique_ptr<Gtk::Widget> {
                                       return makeFeedbackPage(account, popOrHome);
                                   });
}

void removeFeedbackScreen() {
    appScreenRegistry().setFactory(ScreenKind::feedback, {});
}

}  // namespace kestrova::app
