/*
 * Turns token counts into what the context ring and its sheet display. contextFigures settles one
 * set of used, window and threshold counts, and contextIndicatorState and contextSheetState each
 * derive their fractions and wording from that set. The functions keep no state between calls, so
 * the two views agree when they are given the same figures.
 */
#include "features/ai/chat/services/ai_chat_context_gauge.h"

#include <algorithm>
#include <cmath>
#include <numbers>

#include "features/ai/harness/services/ai_text_format.h"

namespace kestrova::ai {

std::int64_t defaultCompactionThreshold(std::int64_t window) {
    return static_cast<std::int64_t>(std::floor(static_cast<double>(window) * 0.85));
}

// A measurement replaces both the budget window and the estimate, so used and window come from the
// same source. Only the threshold can be missing from a measurement; it is then worked out from
// the window just chosen, so a window of 4097 gives 3482.
AiContextFigures contextFigures(const std::optional<AiMeasuredContext>& usage,
                                std::int64_t budgetWindow, std::int64_t estimatedTokens) {
    AiContextFigures f;
    f.window = usage ? usage->window : budgetWindow;
    f.used = usage ? usage->used : estimatedTokens;
    f.threshold =
        usage && usage->threshold ? *usage->threshold : defaultCompactionThreshold(f.window);
    return f;
}

std::string contextSourceLine(bool hasUsage, bool replyRuns) {
    if (!hasUsage)
        return kEstimatedSource;
    return replyRuns ? kMeasuredWhileRunning : kAtEndOfLastReply;
}

namespace {

// A window of zero or less counts as unused, which also avoids dividing by zero. Use beyond the
// window stays at 1.
double usedFraction(const AiContextFigures& f) {
    if (f.window <= 0)
        return 0;
    return std::clamp(static_cast<double>(f.used) / static_cast<double>(f.window), 0.0, 1.0);
}

}  // namespace

AiContextIndicatorState contextIndicatorState(const AiContextFigures& figures) {
    AiContextIndicatorState s;
    s.fraction = usedFraction(figures);
    s.thresholdFraction = figures.window > 0 ? static_cast<double>(figures.threshold) /
                                                   static_cast<double>(figures.window)
                                             : 0.85;
    // The full test comes first because a fraction of 0.95 normally passes the threshold test as
    // well. Without a window the fraction is 0 and the status stays normal.
    if (s.fraction >= 0.95)
        s.status = AiContextStatus::full;
    else if (s.fraction >= s.thresholdFraction)
        s.status = AiContextStatus::making;
    s.tooltip = "Context: ~" + formatThousands(figures.used) + " of " +
                formatThousands(figures.window) + " tokens\nClick for details";
    s.accessibleLabel = "Context in use, " +
                        std::to_string(static_cast<int>(std::lround(s.fraction * 100))) +
                        " percent of the window";
    return s;
}

AiContextSheetState contextSheetState(const AiContextFigures& figures,
                                      const std::string& sourceLine, int compactions) {
    AiContextSheetState s;
    s.fraction = usedFraction(figures);
    s.percent = static_cast<int>(std::lround(s.fraction * 100));
    // Compares the raw counts and not the rounded percent: 84,600 of 100,000 with a threshold of
    // 85,000 shows 85 percent but is not yet making room.
    s.makingRoom = figures.window >= 1 && figures.used >= figures.threshold;
    if (figures.window > 0) {
        const double t =
            static_cast<double>(figures.threshold) / static_cast<double>(figures.window);
        if (t > 0 && t < 1)
            s.thresholdFraction = t;
    }
    s.headline = s.makingRoom ? "Making room for what’s next" : "Room to keep thinking";
    s.usedLine = compactCount(figures.used) + " used · " +
                 compactCount(std::max<std::int64_t>(figures.window - figures.used, 0)) + " free";
    // The source line is written as a sentence of its own, so its first ASCII capital is lowered
    // to read on after the dot.
    std::string source = sourceLine;
    if (!source.empty() && source[0] >= 'A' && source[0] <= 'Z')
        source[0] = static_cast<char>(source[0] - 'A' + 'a');
    s.windowLine = compactCount(figures.window) + "-token window · " + source;
    s.footer =
        compactions < 1
            ? "As this fills up, older tool results are summarized to make room for new ones."
            : "Older tool results were summarized to make room. The newest results stay in "
              "full.";
    return s;
}

std::string contextSheetSubtitle(const std::string& modelLabel, bool cloud) {
    return modelLabel + " · " + (cloud ? "cloud" : "on this device");
}

std::string compactCount(std::int64_t n) {
    const bool negative = n < 0;
    // Taking the absolute value as a double avoids the overflow that negating the smallest 64-bit
    // integer would cause.
    const double v = std::abs(static_cast<double>(n));
    std::string out;
    if (v < 1000) {
        out = std::to_string(static_cast<std::int64_t>(v));
    } else {
        static constexpr const char* kSuffix[] = {"K", "M", "B", "T"};
        double scaled = v / 1000;
        int unit = 0;
        // Moves up a unit at 999.5 because rounding would otherwise print 1000 of the smaller one:
        // 999,600 becomes "1M", not "1000K". The limit on unit keeps the index inside kSuffix.
        while (scaled >= 999.5 && unit < 3) {
            scaled /= 1000;
            ++unit;
        }
        // Two significant figures below ten, whole numbers above, as the short compact form does.
        if (scaled < 9.95) {
            const double one = std::round(scaled * 10) / 10;
            char buffer[16];
            std::snprintf(buffer, sizeof buffer, one == std::floor(one) ? "%.0f" : "%.1f", one);
            out = buffer;
        } else {
            out = std::to_string(static_cast<std::int64_t>(std::llround(scaled)));
        }
        out += kSuffix[unit];
    }
    return negative ? "-" + out : out;
}

double contextArcSweep(double fraction) {
    // Written as a negated comparison so that NaN also gives no arc.
    if (!(fraction > 0))
        return 0;
    return std::max(2 * std::numbers::pi * std::min(fraction, 1.0), 0.06);
}

}  // namespace kestrova::ai
