// The feedback page in the app: the form over the app-wide error log and reporter, the desktop's
// mail handler and the device details (build, system, account state), on the route "/feedback"
// and as the settings' "Send feedback" page.
#pragma once

#include <gtkmm/widget.h>

#include <functional>
#include <memory>

namespace kestrova::app {

struct FeedbackAccountState {
    bool signedIn = false;
    bool syncing = false;  // cloud sync allowed: signed in, switched on, terms accepted
};

// A fresh form each time; `back` runs from its back arrow (the page's navigator pops it first
// when it sits in one, such as the settings drawer).
std::unique_ptr<Gtk::Widget> makeFeedbackPage(std::function<FeedbackAccountState()> account,
                                              std::function<void()> back);

void installFeedbackScreen(std::function<FeedbackAccountState()> account);
void removeFeedbackScreen();

}  // namespace kestrova::app
