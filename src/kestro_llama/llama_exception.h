// The one error type of the on-device llama.cpp engine: its text form is the message alone, so
// callers can show it as it is.
#pragma once

#include <stdexcept>
#include <string>

namespace kestrova::llama {

class LlamaException : public std::runtime_error {
  public:
    explicit LlamaException(const std::string& message) : std::runtime_error(message) {}
    std::string message() const { return what(); }
};

// The text every caller shows when the library cannot be used.
inline constexpr const char* kLlamaNotInBuild = "llama.cpp is not in this build.";

}  // namespace kestrova::llama
