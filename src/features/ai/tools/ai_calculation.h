// The outcome of one calculator evaluation and the one failure the calculator raises: a sentence
// for the model that says how to rewrite the call.
#pragma once

#include <optional>
#include <stdexcept>
#include <string>

namespace kestrova::ai {

class AiCalculationException : public std::runtime_error {
  public:
    explicit AiCalculationException(const std::string& message)
        : std::runtime_error(message), message_(message) {}
    // The whole sentence; what() stops at a NUL the expression may have brought in.
    const std::string& message() const { return message_; }

  private:
    std::string message_;
};

struct AiCalculation {
    std::string expression;  // as computed, with variables written in as their values
    std::string result;
    bool rounded = false;                 // twelve significant digits were kept
    std::optional<std::string> fraction;  // "n/d" for a rounded exact result with small terms
    std::optional<std::string> weekday;   // English weekday name of a date result
};

}  // namespace kestrova::ai
