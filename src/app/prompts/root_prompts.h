// The root-level prompts as the root state sees them: the three operations it calls when it
// is created, resumed, signed in or told of an account mismatch, and the one it calls when the
// signed-in user changes. The startup wiring joins this to the root state; tests use a fake.
#pragma once

namespace kestrova::app {

class RootPrompts {
  public:
    virtual ~RootPrompts() = default;
    // After the start-up chores, on every resume and on every sign-in.
    virtual void maybePromptLegalAcceptance() = 0;
    // When the account-mismatch state reports a mismatch.
    virtual void showAccountMismatchPrompt() = 0;
    // At creation and on every resume; the reporter's consent-needed signal calls it too.
    virtual void onErrorReportConsentNeeded() = 0;
    // A change of signed-in user (sign-out included): the same documents may be asked again.
    virtual void onSignedInUserChanged() = 0;
};

}  // namespace kestrova::app
