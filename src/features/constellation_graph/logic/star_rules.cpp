/*
 * Maps a note's age, kind, links and word count to colours, icons, sizes and text, with no state
 * beyond a constant colour ramp. Brightness comes from a chain: starMass is turned into a
 * magnitude, where lower means brighter, then into a level from 0 to 1, then into starBrightness.
 * Sizes follow wordWeight instead, so a much linked short note can be bright yet small. Colour and
 * icon are chosen by the same precedence, which keeps the two in agreement.
 */
#include "features/constellation_graph/logic/star_rules.h"

#include <algorithm>
#include <array>
#include <cmath>

namespace kestrova::constellation {

namespace {

struct AgeStop {
    double days;
    Argb colour;
};

// Days must ascend, because the lookup takes the first stop that is not younger than the note.
constexpr std::array<AgeStop, 6> kAgeRamp{{{0, 0xFFCFE0FF},
                                           {2, 0xFFEAF2FF},
                                           {14, 0xFFF6F0DE},
                                           {60, 0xFFFFD9A3},
                                           {180, 0xFFFFAB72},
                                           {400, 0xFFE08A6A}}};

constexpr std::int64_t kMicrosPerMinute = 60'000'000;
constexpr std::int64_t kMicrosPerDay = 86'400'000'000;

}  // namespace

Argb spectralAgeColor(DateTime updated, DateTime now) {
    // Integer division drops part minutes, so a note under a minute old, or dated in the future,
    // gets the first colour.
    const std::int64_t minutes = (now.epochMicros - updated.epochMicros) / kMicrosPerMinute;
    const double days = static_cast<double>(minutes) / 1440.0;
    if (days <= 0) {
        return kAgeRamp.front().colour;
    }
    for (std::size_t i = 1; i < kAgeRamp.size(); ++i) {
        if (days <= kAgeRamp[i].days) {
            const auto& a = kAgeRamp[i - 1];
            const auto& b = kAgeRamp[i];
            // Adding 1 keeps the logarithm finite at day 0. Seven days lies between the stops 2
            // and 14: ln(8/3) / ln(15/3) gives t of about 0.61, where a linear ramp would give
            // 0.42.
            const double t = std::clamp((std::log(days + 1) - std::log(a.days + 1)) /
                                            (std::log(b.days + 1) - std::log(a.days + 1)),
                                        0.0, 1.0);
            return design::lerpColor(a.colour, b.colour, t);
        }
    }
    return kAgeRamp.back().colour;
}

// Being an insight outranks the kind. A plain thought has no accent, which lets nodeColor fall
// back to the age colour.
std::optional<Argb> kindAccentColor(const GraphNode& node, const design::AppSemanticColors& c) {
    if (node.isInsight) {
        return design::withAlpha(c.insightColor, 255);
    }
    switch (node.kind) {
        case notes::GraphNodeKind::task:
            return design::withAlpha(c.taskColor, 255);
        case notes::GraphNodeKind::project:
            return design::withAlpha(c.projectColor, 255);
        case notes::GraphNodeKind::note:
            return design::withAlpha(c.noteColor, 255);
        case notes::GraphNodeKind::thought:
            break;
    }
    return std::nullopt;
}

std::optional<StarIcon> kindIcon(const GraphNode& node) {
    if (node.isInsight) {
        return StarIcon::sparkles;
    }
    switch (node.kind) {
        case notes::GraphNodeKind::note:
            return StarIcon::document;
        case notes::GraphNodeKind::project:
            return StarIcon::layers;
        case notes::GraphNodeKind::task:
            return StarIcon::checkBox;
        case notes::GraphNodeKind::thought:
            break;
    }
    return std::nullopt;
}

// Precedence is reminder, schedule, insight, kind, then age; nodeIcon must keep the same order or
// a star's icon and colour would tell different things.
Argb nodeColor(const GraphNode& node, const design::AppSemanticColors& colors, DateTime now) {
    if (node.hasReminder) {
        return palette::reminder;
    }
    if (node.hasSchedule) {
        return design::withAlpha(colors.eventColor, 255);
    }
    if (auto accent = kindAccentColor(node, colors)) {
        return *accent;
    }
    return spectralAgeColor(node.updatedAt, now);
}

StarIcon nodeIcon(const GraphNode& node) {
    if (node.hasReminder) {
        return StarIcon::bell;
    }
    if (node.hasSchedule) {
        return StarIcon::calendar;
    }
    return kindIcon(node).value_or(StarIcon::circle);
}

// The constant 1 keeps the mass of a note without links or words at 1, so the logarithm in
// starMagnitude starts from 0. Words add at most 6, reached at 720.
double starMass(const GraphNode& n) {
    return 2.0 * static_cast<double>(n.backlinkCount) + static_cast<double>(n.linkCount) +
           3.0 * static_cast<double>(n.absorbedCount) + (n.isInsight ? 5.0 : 0.0) + 1.0 +
           std::min(static_cast<double>(n.wordCount) / 120.0, 6.0);
}

// Mass 1 gives 6, mass 10 gives 3.5 and mass 100 gives 1; ten times the mass is 2.5 magnitudes
// brighter.
double starMagnitude(const GraphNode& node) {
    return 6.0 - 2.5 * std::log10(starMass(node));
}

// Magnitude 6 or fainter is level 0, and 1 or brighter is level 1.
double magnitudeLevel(double m) {
    return std::clamp((6.0 - std::clamp(m, 1.0, 6.5)) / 5.0, 0.0, 1.0);
}

double starBrightness(double m) {
    // The faintest star still gets 0.4; magnitude 3.5 has level 0.5 and comes out near 0.77.
    return 0.4 + 0.6 * std::pow(magnitudeLevel(m), 0.7);
}

double wordWeight(double n) {
    if (n < 1) {
        return 0;
    }
    // The weight reaches 1 at 5000 words; 70 words are halfway on the logarithmic scale, and the
    // power lowers that to about 0.35.
    return std::pow(std::clamp(std::log(n + 1) / std::log(5001.0), 0.0, 1.0), 1.5);
}

double coreRadius(double words) {
    return 0.7 + 3.6 * wordWeight(words);
}

double iconSize(double words, double scale) {
    return std::clamp((5 + 5 * wordWeight(words)) * scale, 12.0, 64.0);
}

double dotBoost(double scale) {
    if (scale <= 1) {
        return 1;
    }
    // Grows by 0.62 for each doubling of the scale, starting from 1 at scale 1 so there is no
    // jump: scale 2 gives 1.62.
    return std::clamp(1 + 0.62 * std::log2(scale), 1.0, 4.2);
}

double accentBlend(double scale) {
    if (scale <= 1.4) {
        return 0;
    }
    // Runs from 0 at scale 1.4 to 1 at scale 3.5.
    return std::clamp(std::log(scale / 1.4) / std::log(2.5), 0.0, 1.0);
}

double labelMagnitudeLimit(double scale) {
    // Zooming in raises the limit towards fainter magnitudes: 3.4 at scale 0.1, 6.2 at scale 1.
    // The inner floor keeps a zero scale out of the logarithm.
    return std::clamp(2.8 * std::log10(std::max(scale, 0.001)) + 6.2, 0.5, 6.5);
}

double freshShare(const std::vector<const GraphNode*>& nodes) {
    if (nodes.empty()) {
        return 0;
    }
    std::size_t fresh = 0;
    for (const GraphNode* n : nodes) {
        const std::int64_t apart = std::llabs(n->updatedAt.epochMicros - n->createdAt.epochMicros);
        // Fresh means an unlinked note under 120 words, not an insight, whose update and creation
        // times lie less than 90 seconds apart in either direction.
        if (!n->isInsight && n->linkCount < 1 && n->backlinkCount < 1 && n->wordCount < 120 &&
            apart < 90'000'000) {
            ++fresh;
        }
    }
    return static_cast<double>(fresh) / static_cast<double>(nodes.size());
}

double hazeAlpha(double f) {
    return 0.018 + 0.085 * std::clamp(f, 0.0, 1.0);
}

// Keeps the top four bits of each channel and drops alpha, so close shades share a key: 0xFFCFE0FF
// becomes 0x0C0E0F.
std::uint32_t colourKey(Argb c) {
    return (static_cast<std::uint32_t>(design::redOf(c) >> 4) << 16) |
           (static_cast<std::uint32_t>(design::greenOf(c) >> 4) << 8) |
           static_cast<std::uint32_t>(design::blueOf(c) >> 4);
}

double focusIconSize(int ring, double words, double zoom) {
    const double base = ring == 0 ? 38 : (ring == 1 ? 26 : 19);
    // Word count moves the base size between 0.86 and 1.18 times, so a wordless centre note at
    // zoom 1 gets about 32.7.
    return base * (0.86 + 0.32 * wordWeight(words)) * std::clamp(zoom, 0.68, 2.0);
}

std::string ageText(DateTime updated, DateTime now) {
    // Counts elapsed 24-hour spans, not calendar days; a future date also reads "today".
    const std::int64_t d = (now.epochMicros - updated.epochMicros) / kMicrosPerDay;
    if (d < 1) {
        return "today";
    }
    if (d < 30) {
        return std::to_string(d) + "d";
    }
    if (d < 365) {
        // Rounds to the nearest 30-day month: 44 days is "1mo", 45 is "2mo", and 364 is still
        // "12mo".
        return std::to_string(static_cast<std::int64_t>(std::round(d / 30.0))) + "mo";
    }
    return std::to_string(static_cast<std::int64_t>(std::round(d / 365.0))) + "y";
}

}  // namespace kestrova::constellation
