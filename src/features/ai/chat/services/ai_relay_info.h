// What the "AI Relay & Data Handling" dialog tells about this build: chats run on the device, or
// through the relay to a cloud model while cloud AI is turned on; where chats are kept.
#pragma once

#include <string>
#include <vector>

namespace kestrova::ai {

inline constexpr const char* kAiRelayInfoTitle = "AI Relay & Data Handling";

// The dialog's paragraphs, shown with an empty line between them. `ownServer`: an Ollama
// endpoint is set, so chats with its models run on that server.
std::vector<std::string> aiRelayInfoParagraphs(bool cloudAiOn, bool ownServer = false);

}  // namespace kestrova::ai
