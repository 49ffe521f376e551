// The rules both GGUF output parsers share: in each state a fixed set of markers is looked for
// (the earliest wins, the longer one on a tie), text between markers goes where the state says,
// a possible partial marker at the end of a piece waits for the next one, and visible text drops
// leading whitespace and holds trailing whitespace back until more text follows.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "features/ai/local/formats/ai_chat_format.h"

namespace kestrova::ai {

class MarkerOutputParser : public AiOutputParser {
  public:
    AiFilteredOutput add(const std::string& chunk) final;
    AiFilteredOutput close() final;

  protected:
    enum class Sink { visible, reasoning, discard, call };

    // The markers of the current state and where the text before a marker (or without one) goes.
    virtual const std::vector<std::string>& markers() const = 0;
    virtual Sink sink() const = 0;
    // A marker was consumed in the current state.
    virtual void onMarker(const std::string& marker) = 0;
    // The generation ends with a call still open.
    virtual void onCloseInCall() = 0;

    void emitCall(AiFunctionCall call) { out_.calls.push_back(std::move(call)); }
    void clearHeldWhitespace() { held_.clear(); }
    std::string takeCallText() { return std::exchange(callText_, {}); }

  private:
    void process(bool final);
    void emit(std::string_view text);

    std::string pending_;
    std::string callText_;
    std::string held_;
    bool visibleStarted_ = false;
    AiFilteredOutput out_;
};

}  // namespace kestrova::ai
