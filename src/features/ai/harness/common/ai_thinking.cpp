/*
 * Builds a model's thinking options and picks the one a turn runs with. Names and levels convert
 * through one table, and selection falls back step by step, so a level the model lacks still
 * yields an option as long as the list is not empty.
 */
#include "features/ai/harness/common/ai_thinking.h"

#include <array>

namespace kestrova::ai {
namespace {

// Indexed by the enum's value, so the order must follow AiThinkingLevel.
constexpr std::array<std::string_view, 7> kNames{"off",  "on",    "low", "medium",
                                                 "high", "xhigh", "max"};

}  // namespace

std::string_view thinkingLevelName(AiThinkingLevel level) {
    return kNames[static_cast<std::size_t>(level)];
}

std::optional<AiThinkingLevel> tryParseThinkingLevel(std::string_view value) {
    for (std::size_t i = 0; i < kNames.size(); ++i) {
        if (kNames[i] == value)
            return static_cast<AiThinkingLevel>(i);
    }
    return std::nullopt;
}

AiThinkingOptions AiThinkingOptions::forModel(const AiTurnModel& model) {
    using L = AiThinkingLevel;
    if (!model.supportsThinking)
        return {{{L::off, model.rating}}, L::off, true};
    if (model.thinkingOptional) {
        return {{{L::off, model.ratingWithoutThinking}, {L::on, model.rating}}, L::on, true};
    }
    return {{{L::on, model.rating}}, L::on, true};
}

AiThinkingOption AiThinkingOptions::optionFor(std::optional<AiThinkingLevel> level) const {
    const auto find = [&](AiThinkingLevel l) -> const AiThinkingOption* {
        for (const auto& o : options) {
            if (o.level == l)
                return &o;
        }
        return nullptr;
    };
    if (level) {
        if (const auto* o = find(*level))
            return *o;
        // A graded level falls back to plain on: high on an on/off model gives on, whereas off on
        // a model that must think goes to the default. The comparison relies on the enum's order.
        if (*level >= AiThinkingLevel::low) {
            if (const auto* o = find(AiThinkingLevel::on))
                return *o;
        }
    }
    if (const auto* o = find(defaultLevel))
        return *o;
    return options.front();
}

AiThinkingOption AiThinkingOptions::optionForThinking(bool enabled) const {
    for (const auto& o : options) {
        // Every level but off counts as enabled, and the first match in list order wins.
        if ((o.level != AiThinkingLevel::off) == enabled)
            return o;
    }
    return optionFor(std::nullopt);
}

std::optional<AiHarnessTier> AiThinkingOptions::tierFor(const AiThinkingOption& option) const {
    if (!tieredByRating)
        return AiHarnessTier::full;
    // None for an unrated option; unlike harnessTierFor, this fills in no standard tier.
    return option.rating.harnessTier();
}

}  // namespace kestrova::ai
