// The small rules every view of the star map shares: a star's colour by age and kind, its icon,
// its magnitude, brightness and size, the zoom rules of labels and glyphs, and the age texts.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "core/time/date_time.h"
#include "design/color.h"
#include "design/theme/app_semantic_colors.h"
#include "notes/logic/notes_graph.h"

namespace kestrova::constellation {

using design::Argb;
using notes::GraphNode;

// The map's fixed dark palette (its chrome looks the same in every theme).
namespace palette {
inline constexpr Argb glass = 0xFF0C0C0E;
inline constexpr Argb panel = 0xFF151517;
inline constexpr Argb hairline = 0xFF34343A;
inline constexpr Argb text = 0xFFE8E8EC;
inline constexpr Argb textPanel = 0xFFE4E4E8;
inline constexpr Argb muted = 0xFF9E9EA7;
inline constexpr Argb mutedPanel = 0xFF9D9DA6;
inline constexpr Argb raised = 0xFF1A1A1E;
inline constexpr Argb clusterBlue = 0xFF8EB8E7;
inline constexpr Argb reminder = 0xFFD58BC6;
}  // namespace palette

// Icons a star can carry, by meaning; the widgets map them to the design system's icon table.
enum class StarIcon { circle, sparkles, document, layers, checkBox, bell, calendar };

// Blue-white for fresh notes, orange-red for old ones, over a logarithmic day ramp.
Argb spectralAgeColor(DateTime updated, DateTime now);
std::optional<Argb> kindAccentColor(const GraphNode& node, const design::AppSemanticColors& colors);
std::optional<StarIcon> kindIcon(const GraphNode& node);
// The colour and icon the signal and focus layers draw a note with.
Argb nodeColor(const GraphNode& node, const design::AppSemanticColors& colors, DateTime now);
StarIcon nodeIcon(const GraphNode& node);

double starMass(const GraphNode& node);
double starMagnitude(const GraphNode& node);
double magnitudeLevel(double m);
double starBrightness(double m);
double wordWeight(double words);
double coreRadius(double words);
double iconSize(double words, double scale);
double dotBoost(double scale);
double accentBlend(double scale);
double labelMagnitudeLimit(double scale);
double freshShare(const std::vector<const GraphNode*>& nodes);
double hazeAlpha(double f);
std::uint32_t colourKey(Argb colour);
// Size in screen pixels of a note's icon in focus mode (ring 0 centre, 1 inner, 2+ outer).
double focusIconSize(int ring, double words, double zoom);
// "today", "1d", "12d", "2mo", "1y": the card's age of a note.
std::string ageText(DateTime updated, DateTime now);

// The title shown for a note: its title, or `fallback` when empty.
inline std::string titleOr(const std::string& title, std::string_view fallback) {
    return title.empty() ? std::string(fallback) : title;
}

}  // namespace kestrova::constellation
