// The title a chat without one shows, shared by the lists and the reply notices.
#pragma once

namespace kestrova::ai {

inline constexpr const char* kUntitledChat = "Untitled chat";

}  // namespace kestrova::ai
