// The sentence a failed reply shows, chosen from the failure's text and kind.
#include <gtest/gtest.h>

#include "features/ai/chat/services/ai_failure_messages.h"
#include "features/ai/cloud/relay/cloud_ai_errors.h"
#include "features/ai/runtime/ollama/ollama_model_info.h"

namespace kestrova::ai {
namespace {

// A plain runtime error carries no type to go by, so such a case tests the choice made from the
// text alone.
std::exception_ptr failure(const std::string& text) {
    return std::make_exception_ptr(std::runtime_error(text));
}

TEST(AiFailureMessages, RuleTable) {
    // The general on-device sentence, expected wherever no more specific rule applies.
    const std::string local =
        "Local AI could not finish this reply. Try again or choose a different on-device option.";
    struct Case {
        std::exception_ptr error;
        // Tells the function that the reply came from a cloud model. The type of the error can
        // outweigh it: the last case passes false with a cloud provider's exception and still
        // expects the cloud sentence.
        bool cloud;
        std::string expected;
    };
    // Several texts match more than one rule and so fix which rule wins. The first names both a
    // missing library and lack of memory, and the engine sentence must win. The vision text also
    // says "unsupported", yet gets the image sentence and not the one about the device. Near
    // misses matter as well: "model file not found" has its own sentence, while "no such file" and
    // "is not installed" fall back to the general one. An Ollama message passes through unchanged
    // even when it mentions memory.
    const std::vector<Case> cases = {
        {failure("dlopen failed: dynamic library gone; out of memory"), false,
         "The local AI engine could not start. Restart Kestrova. If this continues, update or "
         "reinstall the app."},
        {failure("cannot allocate memory"), false,
         "On-device AI needs more available memory. Close other apps or choose a smaller option, "
         "then try again."},
        {failure("Gemma has an incomplete download"), false,
         "The selected AI download is incomplete or damaged, and no verified fallback is "
         "available. Retry the download in AI settings."},
        {failure("Gemma failed its integrity check"), false,
         "The selected AI download is incomplete or damaged, and no verified fallback is "
         "available. Retry the download in AI settings."},
        {failure("Gemma is not installed"), false, local},
        {failure("model file not found"), false,
         "The selected on-device AI option is unavailable. Check its download in AI settings, "
         "then try again."},
        {failure("no such file"), false, local},
        {failure("Vision input unsupported here"), false,
         "Image input is not supported by this on-device AI option yet. Remove the image or "
         "choose a compatible option."},
        {failure("unsupported backend"), false,
         "This on-device AI option is not supported by the current device configuration. Choose "
         "a compatible option in AI settings."},
        // The own server's failures are worded for the user already.
        {std::make_exception_ptr(OllamaException(
             "Ollama is not running at http://127.0.0.1:9. Start it (the Ollama app, or "
             "`ollama serve`) and try again.")),
         false,
         "Ollama is not running at http://127.0.0.1:9. Start it (the Ollama app, or `ollama "
         "serve`) and try again."},
        {std::make_exception_ptr(OllamaException("Ollama: model is out of memory")), false,
         "Ollama: model is out of memory"},
        {failure("socket closed"), true,
         "Cloud AI could not finish this reply. Try again, or switch to an on-device option."},
        {std::make_exception_ptr(CloudAiDeniedException("AI_DAILY_LIMIT")), true,
         "Today's Kestrova cloud AI allowance is used up. It resets at midnight UTC. Choose an "
         "on-device option to continue now."},
        {std::make_exception_ptr(CloudAiDeniedException("SOMETHING_NEW")), true,
         "Cloud AI is not available right now. Check cloud AI approval and your plan in AI "
         "settings."},
        // A gateway's error page is the service away, not the account's approval or plan.
        {std::make_exception_ptr(CloudAiDeniedException("HTTP_502", std::nullopt, "HTTP 502")),
         true, "Cloud AI is unavailable right now. Pick on-device AI to keep chatting."},
        {failure("CloudAiDeniedException(HTTP_503): <html>Service Unavailable</html>"), true,
         "Cloud AI is unavailable right now. Pick on-device AI to keep chatting."},
        {std::make_exception_ptr(CloudAiDeniedException("HTTP_403", std::nullopt, "HTTP 403")),
         true,
         "Cloud AI is not available right now. Check cloud AI approval and your plan in AI "
         "settings."},
        // The own server's reply cut off after it answered: a reply that did not finish.
        {std::make_exception_ptr(OllamaReplyCutException("http://127.0.0.1:11434")), false, local},
        {std::make_exception_ptr(CloudAiDeniedException("AI_CLOUD_PAUSED")), true,
         "Kestrova has paused cloud AI for everyone for now, so Cloud AI can't answer. Choose an "
         "on-device option to keep chatting."},
        {std::make_exception_ptr(
             CloudAiProviderException("PROVIDER_HTTP_429", 429, "insufficient_quota")),
         true,
         "The provider for Cloud AI rejected this request because a billing or usage limit was "
         "reached. This is separate from your Kestrova credits. Choose another AI option."},
        {std::make_exception_ptr(CloudAiProviderException("PROVIDER_HTTP_500", 500)), false,
         "Cloud AI could not finish this reply. Try again, or switch to an on-device option."},
    };
    // Expectations do not stop the loop, so one run reports every rule that broke. The model name
    // is left out here.
    for (const auto& c : cases) {
        EXPECT_EQ(friendlyAiErrorMessage(c.error, std::nullopt, c.cloud), c.expected);
    }
    // The last argument asks for details: the raw error text follows the friendly sentence after a
    // blank line, in a fenced block. Giving a model name does not change the general sentence.
    EXPECT_EQ(friendlyAiErrorMessage(failure("boom"), "Gemma", false, true),
              local + "\n\n```\nboom\n```");
    // A pause is recognised from the exception's type and code, and also from its printed form,
    // for an error that arrives as text only. The bare code in lower case is not enough.
    EXPECT_TRUE(
        isCloudAiPausedError(std::make_exception_ptr(CloudAiDeniedException("AI_CLOUD_PAUSED"))));
    EXPECT_TRUE(isCloudAiPausedError(failure("CloudAiDeniedException(AI_CLOUD_PAUSED)")));
    EXPECT_FALSE(isCloudAiPausedError(failure("ai_cloud_paused")));
}

// Works through the reasons a cloud model can be refused, removing one at a time. Each sentence
// therefore shows that its reason is checked ahead of those still left in the state, and the order
// of the changes below must be kept.
TEST(AiFailureMessages, CloudModelAccess) {
    CloudModelAccessState state;
    // The service is off and nobody is signed in. The sign-in sentence must come first, as the
    // default state counts as signed out.
    state.serviceEnabled = false;
    EXPECT_EQ(cloudModelAccessMessage("sarvo-cloud", state),
              "GPT-6 Sarvo needs a signed-in account.");
    state.signedIn = true;
    // With the account signed in, the pause is next. The operator's message stands in front of the
    // fixed advice, and no model id is needed for it.
    state.pauseMessage = "Back on Monday.";
    EXPECT_EQ(cloudModelAccessMessage(std::nullopt, state),
              "Back on Monday. Choose an on-device option to keep chatting.");
    state.serviceEnabled = true;
    // Consent is present but for an older version of the terms, and that counts as not given: the
    // sentence asks for approval.
    state.consent = CloudModelAccessState::Consent{true, "2026-11-02", true};
    EXPECT_EQ(cloudModelAccessMessage("sarvo-cloud", state),
              "GPT-6 Sarvo needs your approval to process chats in the cloud.");
    // Only the version changes, from the one ending in 02 to the one ending in 03, and the request
    // for approval goes away. With no reason left to name, the general sentence remains.
    state.consent->version = "2026-11-03";
    EXPECT_EQ(cloudModelAccessMessage("sarvo-cloud", state),
              "GPT-6 Sarvo is unavailable right now.");
    // A backend that offers no consent at all gets the "not set up" sentence, even though the
    // version is now the accepted one.
    state.consent->backendProvidesConsent = false;
    EXPECT_EQ(cloudModelAccessMessage("sarvo-cloud", state),
              "GPT-6 Sarvo is not set up on this account yet.");
}

}  // namespace
}  // namespace kestrova::ai
