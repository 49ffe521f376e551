/*
 * Supplies the paragraphs that tell users where their chats are processed, picked by whether cloud
 * AI is on and extended when an own server is in use.
 */
#include "features/ai/chat/services/ai_relay_info.h"

namespace kestrova::ai {
namespace {

// These sentences promise that nothing goes to an AI provider, so they may be returned only while
// cloud AI is off.
std::vector<std::string> onDeviceOnly() {
    return {
        "Kestrova AI runs on this device. Cloud AI is turned off, so your messages and "
        "the notes they include are not sent to any AI provider.",
        "Your AI chats are stored locally in the app database and can still sync between "
        "your devices through Kestrova sync.",
        "If on-device AI is not installed, chat remains disabled until the download "
        "completes, or until you turn on cloud AI."};
}

// The wording separates the two routes, relay and device, because either kind of model can be
// selected in this state.
std::vector<std::string> withCloud() {
    return {
        "Kestrova AI runs on this device with an on-device model. With a cloud model "
        "selected, your messages and the notes they include go through the Kestrova AI "
        "relay to the model's provider, which generates the reply.",
        "Your AI chats are stored locally in the app database and can still sync between your "
        "devices through Kestrova sync. Chats with an on-device model are processed only on "
        "this device.",
        "If on-device AI is not installed, chats with on-device models remain disabled until "
        "the download completes; cloud models answer in the meantime."};
}

}  // namespace

std::vector<std::string> aiRelayInfoParagraphs(bool cloudAiOn, bool ownServer) {
    auto paragraphs = cloudAiOn ? withCloud() : onDeviceOnly();
    if (ownServer) {
        // Goes in second, right after the paragraph on where AI runs, which it qualifies. This
        // needs a list with at least one entry; both have three, so the result has four.
        paragraphs.insert(paragraphs.begin() + 1,
                          "Chats with a model on your own Ollama server are sent to that server "
                          "and run there.");
    }
    return paragraphs;
}

}  // namespace kestrova::ai
