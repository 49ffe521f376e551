// The figures of the composer's context ring and of its sheet: where they come from (the measured
// usage, else the budget and the estimate for the next message), the ring's fractions and status,
// the sheet's words, and the geometry of the drawn ring.
#pragma once

#include <cstdint>
#include <optional>
#include <string>

namespace kestrova::ai {

inline constexpr const char* kContextSheetTitle = "This chat’s context";
inline constexpr const char* kEstimatedSource = "Estimated for your next message";
inline constexpr const char* kMeasuredWhileRunning = "Measured while the reply runs";
inline constexpr const char* kAtEndOfLastReply = "At the end of the last reply";

struct AiContextFigures {
    std::int64_t used = 0;
    std::int64_t window = 0;
    std::int64_t threshold = 0;
};

// A measured usage of the conversation, as the runtime reports it.
struct AiMeasuredContext {
    std::int64_t used = 0;
    std::int64_t window = 0;
    std::optional<std::int64_t> threshold;
    int compactions = 0;
};

// The threshold the panel uses when the usage gives none: floor(window × 0.85).
std::int64_t defaultCompactionThreshold(std::int64_t window);
AiContextFigures contextFigures(const std::optional<AiMeasuredContext>& usage,
                                std::int64_t budgetWindow, std::int64_t estimatedTokens);
// The sheet's source line for the state of the conversation.
std::string contextSourceLine(bool hasUsage, bool replyRuns);

enum class AiContextStatus { normal, making, full };

struct AiContextIndicatorState {
    double fraction = 0;           // used ÷ window clamped to 0..1, 0 without a window
    double thresholdFraction = 0;  // 0.85 without a window
    AiContextStatus status = AiContextStatus::normal;
    std::string tooltip;
    std::string accessibleLabel;
};
AiContextIndicatorState contextIndicatorState(const AiContextFigures& figures);

struct AiContextSheetState {
    double fraction = 0;
    int percent = 0;
    bool makingRoom = false;
    // Where the marker stands; none outside (0, 1) or without a window.
    std::optional<double> thresholdFraction;
    std::string headline;
    std::string usedLine;    // "12K used · 116K free"
    std::string windowLine;  // "128K-token window · estimated for your next message"
    std::string footer;
};
AiContextSheetState contextSheetState(const AiContextFigures& figures,
                                      const std::string& sourceLine, int compactions);
// "subtitle": "<model> · cloud" or "<model> · on this device".
std::string contextSheetSubtitle(const std::string& modelLabel, bool cloud);

// "12K", "1.2K", "999", "1.5M": the locale's short compact form.
std::string compactCount(std::int64_t n);

// The swept angle of the used arc in radians: 2π × fraction, at least 0.06 above 0.
double contextArcSweep(double fraction);

}  // namespace kestrova::ai
