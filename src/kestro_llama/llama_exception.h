// The one error type of the on-device llama.cpp engine: its text form is the message alone, so
// callers can show it as it is.
#pragma once

#include <stdexcept>
#include <string>
#include <string_view>

namespace kestrova::llama {

class LlamaException : public std::runtime_error {
  public:
    explicit LlamaException(const std::string& message) : std::runtime_error(message) {}
    std::string message() const { return what(); }
};

// The text every caller shows when the library cannot be used.
inline constexpr const char* kLlamaNotInBuild = "llama.cpp is not in this build.";

// How a load that llama.cpp refused begins: the model file itself would not load (not the
// context, the library or a disposed engine).
inline constexpr const char* kModelNotLoaded = "llama.cpp could not load ";

inline bool isModelFileRefused(const LlamaException& failure) {
    return std::string_view(failure.what()).find(kModelNotLoaded) != std::string_view::npos;
}

}  // namespace kestrova::llama
