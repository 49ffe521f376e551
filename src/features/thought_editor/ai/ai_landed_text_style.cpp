/*
 * Turns the blocks the AI landed in the open note into per-node text looks for the current moment.
 * AiLandedTextStylePhase::style reads the landed blocks, lets bind pair them with document nodes,
 * then sends applied blocks through aiArrivalWave and the others through aiRevealGlow. Nothing is
 * stored between calls, so the animation advances only when style is called again with a later
 * clock. A node missing from the result keeps its own style.
 */
#include "features/thought_editor/ai/ai_landed_text_style.h"

#include <algorithm>
#include <set>

#include "core/text/whitespace.h"
#include "design/motion/easing.h"
#include "document/conversions.h"

namespace kestrova::thought_editor {
namespace {

using design::Argb;
using design::lerpColor;
using design::withOpacity;

constexpr double kWaveMs = 3500;
constexpr int kMaxRank = 7;
constexpr double kRankStaggerMs = 70;

double clamp01(double v) {
    return std::clamp(v, 0.0, 1.0);
}

Argb baseColor(const AiBaseTextStyle& base, bool dark) {
    return base.color.value_or(dark ? 0xFFE2EDFA : 0xFF1E2430);
}

}  // namespace

// Both tables are static, so the returned reference stays valid after the call.
const std::array<design::Argb, 6>& auroraPaletteFor(bool dark) {
    static constexpr std::array<design::Argb, 6> kDark{0xFF7CF7D4, 0xFF7AA8FF, 0xFFFF8FD8,
                                                       0xFFFFD36E, 0xFFB28CFF, 0xFF8EF0A7};
    static constexpr std::array<design::Argb, 6> kLight{0xFF12BF93, 0xFF3B7BFF, 0xFFEC4AB2,
                                                        0xFFF0A01A, 0xFF8A5CF6, 0xFF2CB85A};
    return dark ? kDark : kLight;
}

std::optional<AiLandedTextLook> aiArrivalWave(std::optional<double> elapsedMs, bool dark,
                                              bool reducedMotion, const AiBaseTextStyle& base) {
    // Reduced motion drops the wave as soon as the block has arrived; otherwise it ends at 3500
    // ms. A block that has not arrived skips this test and stays hidden below, even with reduced
    // motion.
    if (elapsedMs && (reducedMotion || *elapsedMs >= kWaveMs)) {
        return std::nullopt;
    }
    const Argb c = baseColor(base, dark);
    // The stagger can make the time negative: 100 ms after arrival a block of rank 2 is at 100 -
    // 140 = -40 ms, so it is still transparent.
    if (!elapsedMs || *elapsedMs <= 0) {
        // Invisible until its turn comes.
        return AiLandedTextLook{withOpacity(c, 0), {}};
    }
    const double e = *elapsedMs;
    // a fades the text in over the first 420 ms, while g = 1 - f runs down over the whole wave, so
    // the shadows are gone by the time the look is dropped.
    const double a = design::curves::easeOutCubic(clamp01(e / 420));
    const double f = design::curves::easeInOutCubic(clamp01(e / kWaveMs));
    const double g = 1 - f;
    AiLandedTextLook look;
    if (dark) {
        const Argb glow = lerpColor(0xFFCFE0FF, 0xFFF6F0DE, clamp01(e / 1400));
        look.color = withOpacity(lerpColor(glow, c, f), base.opacity * a);
        look.shadows = {{withOpacity(glow, 0.75 * g * a), 0, 0, 9},
                        {withOpacity(0xFF8EB8E7, 0.35 * g * a), 0, 0, 18}};
    } else {
        const double settle = design::curves::easeOutCubic(clamp01(e / 700));
        look.color = withOpacity(lerpColor(0xFF969DA8, c, settle), base.opacity * a);
        // Offsets and blur shrink with g: at g = 0.5 the two shadows sit 0.65 to either side with
        // a blur of 0.3.
        look.shadows = {{withOpacity(0xFF5EA5E8, 0.6 * g * a), -1.3 * g, 0, 0.6 * g},
                        {withOpacity(0xFFFFB4C8, 0.7 * g * a), 1.3 * g, 0, 0.6 * g}};
    }
    return look;
}

std::optional<AiLandedTextLook> aiRevealGlow(double x, bool dark, const AiBaseTextStyle& base,
                                             const std::array<design::Argb, 2>& caustics) {
    if (x <= 0) {
        return std::nullopt;
    }
    AiLandedTextLook look{withOpacity(baseColor(base, dark), base.opacity), {}};
    if (dark) {
        look.shadows = {{withOpacity(0xFFCFE0FF, 0.5 * x), 0, 0, 7},
                        {withOpacity(0xFF8EB8E7, 0.28 * x), 0, 0, 16}};
    } else {
        // At x = 0.5 the fringes sit 0.4 to either side, with opacities 0.25 and 0.275; the blur
        // does not change with x.
        look.shadows = {{withOpacity(caustics[0], 0.5 * x), -0.8 * x, 0, 0.6},
                        {withOpacity(caustics[1], 0.55 * x), 0.8 * x, 0, 0.6}};
    }
    return look;
}

AiLandedTextStylePhase::AiLandedTextStylePhase(ai::AiLandedText& landed, Readers readers)
    : landed_(landed), readers_(std::move(readers)) {}

std::map<std::string, std::size_t> AiLandedTextStylePhase::bind(
    const Document& document, const std::vector<ai::AiLandedBlock>& blocks) const {
    std::map<std::string, std::size_t> bound;
    std::vector<std::size_t> unbound;
    for (std::size_t i = 0; i < blocks.size(); ++i) {
        const auto& id = blocks[i].nodeId;
        // The first landed block that names a node gets it; a later one with the same id must find
        // a node by its text, like those without an id.
        if (id && document.indexOf(*id) && !bound.contains(*id)) {
            bound.emplace(*id, i);
        } else {
            unbound.push_back(i);
        }
    }
    for (const auto& node : document.blocks()) {
        if (unbound.empty()) {
            break;
        }
        if (!node->isTextBlock() || bound.contains(node->id)) {
            continue;
        }
        const std::string text(text::trim(blockPlainText(*node)));
        // Each landed block is used once, so repeated text pairs up in order: two paragraphs
        // "Hello" take the first and the second landed "Hello". Only the node's text is trimmed
        // here, so the landed text has to be trimmed already.
        const auto it = std::find_if(unbound.begin(), unbound.end(),
                                     [&](std::size_t i) { return blocks[i].text == text; });
        if (it != unbound.end()) {
            bound.emplace(node->id, *it);
            unbound.erase(it);
        }
    }
    return bound;
}

std::map<std::string, AiLandedTextLook> AiLandedTextStylePhase::style(
    const Document& document, const AiBaseTextStyle& base) const {
    std::map<std::string, AiLandedTextLook> looks;
    const auto blocks = landed_.blocksFor(readers_.openThoughtId());
    const auto bound = bind(document, blocks);
    if (bound.empty()) {
        return looks;
    }
    const std::int64_t now = landed_.now();
    const bool dark = readers_.dark && readers_.dark();
    const bool reduced = readers_.reducedMotion && readers_.reducedMotion();
    // A block's rank among the note's blocks that arrived together staggers its wave.
    std::vector<int> rank(blocks.size(), 0);
    std::map<std::int64_t, int> seen;
    // Ranks count every landed block that has arrived, bound or not, so a block's delay does not
    // depend on which others found a node.
    for (std::size_t i = 0; i < blocks.size(); ++i) {
        if (blocks[i].arrivedAt) {
            rank[i] = seen[*blocks[i].arrivedAt]++;
        }
    }
    const auto ms = [&](std::optional<std::int64_t> at) -> std::optional<double> {
        if (!at) {
            return std::nullopt;
        }
        // The clock counts microseconds; dividing by 1000 gives the milliseconds the looks expect.
        return static_cast<double>(now - *at) / 1000.0;
    };
    for (const auto& [nodeId, i] : bound) {
        const auto& block = blocks[i];
        std::optional<AiLandedTextLook> look;
        if (block.applied) {
            std::optional<double> elapsed = ms(block.arrivedAt);
            // The delay stops growing at rank 7: ranks 7 and 12 both wait 490 ms.
            if (elapsed) {
                *elapsed -= std::min(rank[i], kMaxRank) * kRankStaggerMs;
            }
            look = aiArrivalWave(elapsed, dark, reduced, base);
        } else if (readers_.spotlightIntensity) {
            const double x = readers_.spotlightIntensity(ms(block.revealedAt), reduced,
                                                         ms(block.arrivedAt).value_or(0));
            look = aiRevealGlow(x, dark, base, readers_.caustics);
        }
        if (look) {
            looks.emplace(nodeId, std::move(*look));
        }
    }
    return looks;
}

}  // namespace kestrova::thought_editor
