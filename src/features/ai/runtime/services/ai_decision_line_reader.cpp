/*
 * Holds back the start of a streamed reply until it is clear whether it opens with a decide line,
 * hands the line's inside to the sink and lets the rest through. Reasoning is searched as well,
 * and a decision found there wins: the line in the text is then removed but not recorded. After
 * the last piece, flush() gives out what is still held.
 */
#include "features/ai/runtime/services/ai_decision_line_reader.h"

#include "features/ai/runtime/models/model_text.h"

namespace kestrova::ai {
namespace {
constexpr std::string_view kOpen = "<decide>";
constexpr std::string_view kClose = "</decide>";
constexpr std::size_t kGiveUpLength = 400;
}  // namespace

void AiDecisionLineReader::record(const std::string& inside) {
    if (sink_) {
        sink_(inside, lookups_);
    }
}

// The text is taken by value because callers pass textBuffer_ itself, which is cleared here.
std::string AiDecisionLineReader::finish(std::string text) {
    done_ = true;
    textBuffer_.clear();
    return text;
}

std::string AiDecisionLineReader::addText(const std::string& piece) {
    if (done_) {
        return piece;
    }
    textBuffer_ += piece;
    const std::string t(trimLeading(textBuffer_));
    if (t.empty()) {
        return {};
    }
    const std::string lower = asciiLower(t);
    // "<dec" may still become the tag and waits; "<div" cannot and is released with its leading
    // whitespace.
    if (t.size() < kOpen.size() && kOpen.starts_with(lower)) {
        return {};
    }
    if (!lower.starts_with(kOpen)) {
        return finish(textBuffer_);
    }
    const auto end = lower.find(kClose);
    if (end == std::string::npos) {
        return t.size() <= kGiveUpLength ? std::string() : finish(textBuffer_);
    }
    if (!decidedFromReasoning_) {
        // For "<decide>a b</decide> Hi" the closing tag is at 11, so the inside is substr(8, 3),
        // "a b", and the reply continues from 20 as "Hi".
        record(t.substr(kOpen.size(), end - kOpen.size()));
    }
    decidedFromText_ = true;
    return finish(std::string(trimLeading(std::string_view(t).substr(end + kClose.size()))));
}

void AiDecisionLineReader::addThinking(const std::string& piece) {
    if (decidedFromReasoning_ || decidedFromText_) {
        return;
    }
    reasoningBuffer_ += piece;
    // The whole buffer is searched each time, so a tag split between two pieces is found.
    const std::string lower = asciiLower(reasoningBuffer_);
    const auto open = lower.find(kOpen);
    if (open == std::string::npos) {
        return;
    }
    const auto close = lower.find(kClose, open + kOpen.size());
    if (close == std::string::npos) {
        return;
    }
    record(lower.substr(open + kOpen.size(), close - open - kOpen.size()));
    decidedFromReasoning_ = true;
}

std::string AiDecisionLineReader::flush() {
    if (done_) {
        return {};
    }
    std::string taken = std::move(textBuffer_);
    textBuffer_.clear();
    done_ = true;
    // An unfinished decide line is dropped; other held text, such as "<dec", is returned.
    return asciiLower(trimLeading(taken)).starts_with(kOpen) ? std::string() : taken;
}

}  // namespace kestrova::ai
