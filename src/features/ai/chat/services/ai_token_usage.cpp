/*
 * Estimates how many tokens a chat turn takes, and trims the history of on-device requests to the
 * window. All three calculations weigh a message with shareOf, so text, images and the fixed cost
 * per message count alike. They treat a full window differently: estimateTurn passes over messages
 * that do not fit, estimateNextMessageUsage counts everything and clamps the sum, and
 * prepareOnDeviceHistory drops the oldest first.
 */
#include "features/ai/chat/services/ai_token_usage.h"

#include <algorithm>
#include <deque>

#include "features/ai/harness/common/ai_prompt_texts.h"
#include "features/ai/harness/tools/ai_token_estimator.h"

namespace kestrova::ai {

namespace {

int count(std::string_view text) {
    return AiTokenEstimator::countText(text);
}

int shareOf(const LocalAiChatMessage& m) {
    return count(m.content) + static_cast<int>(m.images.size()) * kTokensPerImage +
           kTokensPerHistoryMessage;
}

bool isUseful(const LocalAiChatMessage& m) {
    return !m.content.empty() || !m.images.empty();
}

// The filter runs after normalizing, so a message of control characters without images drops out,
// while one of blanks stays as a single space.
std::vector<LocalAiChatMessage> normalizedHistory(const std::vector<LocalAiChatMessage>& history) {
    std::vector<LocalAiChatMessage> out;
    for (const auto& m : history) {
        LocalAiChatMessage copy = m;
        copy.content = normalizeForEstimate(m.content);
        if (isUseful(copy)) {
            out.push_back(std::move(copy));
        }
    }
    return out;
}

// The lower bound leaves a budget even when the output tokens take up the whole window.
int room(int window, int outputTokens) {
    return std::max(window - outputTokens - kTurnReserveTokens, kTurnReserveTokens);
}

}  // namespace

const std::string& builtInAssistantInstruction() {
    return AiPromptTexts::opening();
}

std::string normalizeForEstimate(std::string_view text) {
    std::string out;
    out.reserve(text.size());
    bool inSpace = false;
    for (std::size_t i = 0; i < text.size(); ++i) {
        char c = text[i];
        if (c == '\r') {
            if (i + 1 < text.size() && text[i + 1] == '\n') {
                ++i;
            }
            c = '\n';
        }
        // Bytes from 0x80 up must be compared as unsigned: as negative chars they would pass for
        // control characters, and UTF-8 text would be lost.
        const auto u = static_cast<unsigned char>(c);
        if (u <= 0x08 || u == 0x0B || u == 0x0C || (u >= 0x0E && u <= 0x1F)) {
            continue;
        }
        if (c == ' ' || c == '\t') {
            // A dropped control character does not end a run of blanks, but a line break does, so
            // an indented line keeps one leading space.
            if (!inSpace) {
                out += ' ';
                inSpace = true;
            }
            continue;
        }
        inSpace = false;
        out += c;
    }
    return out;
}

AiTokenUsageEstimate estimateTurn(int contextTokens, const std::vector<LocalAiChatMessage>& history,
                                  int imageCount, int outputTokens, const std::string& request) {
    const auto messages = normalizedHistory(history);
    int used = count(normalizeForEstimate(builtInAssistantInstruction())) +
               count(normalizeForEstimate(request)) + imageCount * kTokensPerImage;
    const int limit = room(contextTokens, outputTokens);
    // Goes from newest to oldest and skips a message that does not fit, but still tries older
    // ones. With a limit of 1,000, 300 used and shares of 200, 600 and 400, the sum goes to 500,
    // skips the 600 and ends at 900.
    for (auto it = messages.rbegin(); it != messages.rend(); ++it) {
        const int candidate = used + shareOf(*it);
        if (candidate <= limit) {
            used = candidate;
        }
    }
    // The upper bound is held at 0 or more because std::clamp needs its bounds in order.
    return {std::clamp(used, 0, std::max(0, contextTokens))};
}

AiTokenUsageEstimate estimateNextMessageUsage(const std::vector<AiIngestedAttachment>& attachments,
                                              int contextTokens, const std::string& draft,
                                              const std::vector<LocalAiChatMessage>& history,
                                              bool toolsWillRun,
                                              const AiChatModelSettings& settings) {
    int used = count(builtInAssistantInstruction());
    if (!settings.systemPrompt.empty()) {
        used += count(settings.systemPrompt);
    }
    for (const auto& m : history) {
        used += shareOf(m);
    }
    used += count(draft);
    for (const auto& a : attachments) {
        used += a.hasImageBytes() ? kTokensPerImage : count(a.content);
    }
    used += 256;
    // The tool share counts only once there is a draft.
    if (toolsWillRun && !draft.empty()) {
        used += 7500;
    }
    return {std::clamp(used, 0, std::max(0, contextTokens))};
}

PreparedHistory prepareOnDeviceHistory(const LocalAiGenerateRequest& request, int window) {
    PreparedHistory prepared;
    auto messages = normalizedHistory(request.history);
    if (messages.empty()) {
        return prepared;
    }
    const int requestImages = static_cast<int>(request.images.size());
    int allowance = std::max(0, kImagesPerOnDeviceTurn - requestImages);
    // The newest messages get the image allowance first. With 3 left and 2, 2 and 1 images from
    // newest to oldest, they keep 2, 1 and 0.
    for (auto it = messages.rbegin(); it != messages.rend(); ++it) {
        const int keep = std::min<int>(allowance, static_cast<int>(it->images.size()));
        it->images.resize(keep);
        it->providerStateJson.reset();
        allowance -= keep;
    }
    // Messages that held only images may be empty now, so they go before their cost is counted.
    std::erase_if(messages, [](const LocalAiChatMessage& m) { return !isUseful(m); });
    std::deque<LocalAiChatMessage> kept(messages.begin(), messages.end());
    int used =
        count(request.systemInstruction) + count(request.prompt) + requestImages * kTokensPerImage;
    for (const auto& m : kept) {
        used += shareOf(m);
    }
    const int limit = room(window, request.maxOutputTokens);
    bool removed = false;
    // With a limit of 1,000, 1,300 used and oldest shares of 200 and 250, two messages go and 850
    // remains. If the prompt alone is over the limit, the history ends up empty.
    while (used > limit && !kept.empty()) {
        used -= shareOf(kept.front());
        kept.pop_front();
        removed = true;
    }
    prepared.messages.assign(kept.begin(), kept.end());
    if (removed) {
        prepared.status = "Compacting older chat context to stay within the available window.";
    }
    return prepared;
}

LocalAiGenerateRequest withoutImages(const LocalAiGenerateRequest& request) {
    LocalAiGenerateRequest out = request;
    out.images.clear();
    for (auto& m : out.history) {
        m.images.clear();
    }
    return out;
}

}  // namespace kestrova::ai
