// The landed-text highlight as a style phase over the document: which blocks of the open note
// the AI just wrote (bound by node id, else by their trimmed text), and for each the colour
// and glow its text gets at this moment: the arrival wave of applied edits, the reveal glow of
// a search jump's block. Also the aurora colours shared by the AI surfaces of the editor.
#pragma once

#include <array>
#include <cstdint>
#include <functional>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "design/color.h"
#include "document/document.h"
#include "features/ai/chat/providers/ai_landed_text.h"

namespace kestrova::thought_editor {

// The six aurora colours of a brightness, A1 to A6.
const std::array<design::Argb, 6>& auroraPaletteFor(bool dark);

struct AiTextShadow {
    design::Argb color = 0;
    double offsetX = 0;
    double offsetY = 0;
    double blur = 0;
    friend bool operator==(const AiTextShadow&, const AiTextShadow&) = default;
};

// What a text's style becomes: its colour (alpha included) and added shadows.
struct AiLandedTextLook {
    design::Argb color = 0;
    std::vector<AiTextShadow> shadows;
    friend bool operator==(const AiLandedTextLook&, const AiLandedTextLook&) = default;
};

// The text's own style going in: its colour when it has one, and its opacity.
struct AiBaseTextStyle {
    std::optional<design::Argb> color;
    double opacity = 1;
};

// Arrival wave of an applied edit. `elapsedMs`: since arrival minus the rank's stagger; none
// before the block arrived. None when the text keeps its style.
std::optional<AiLandedTextLook> aiArrivalWave(std::optional<double> elapsedMs, bool dark,
                                              bool reducedMotion, const AiBaseTextStyle& base);
// Reveal glow at the spotlight's intensity; none when the style stays. `caustics`: the first
// and third caustic colours of the light spotlight.
std::optional<AiLandedTextLook> aiRevealGlow(double intensity, bool dark,
                                             const AiBaseTextStyle& base,
                                             const std::array<design::Argb, 2>& caustics);

class AiLandedTextStylePhase {
  public:
    struct Readers {
        std::function<std::int64_t()> openThoughtId;
        std::function<bool()> dark;
        std::function<bool()> reducedMotion;
        // The search spotlight's intensity for (ms since the reveal or none, reduced motion,
        // ms since arrival): the reveal glow follows the spotlight it accompanies.
        std::function<double(std::optional<double>, bool, double)> spotlightIntensity;
        std::array<design::Argb, 2> caustics{0xFF5EA5E8, 0xFFFFB4C8};
    };
    AiLandedTextStylePhase(ai::AiLandedText& landed, Readers readers);

    // Node id of each document block a landed block is bound to, with the landed block's index
    // in the note's list.
    std::map<std::string, std::size_t> bind(const Document& document,
                                            const std::vector<ai::AiLandedBlock>& blocks) const;
    // The look of every bound text block now (blocks whose style stays are left out).
    std::map<std::string, AiLandedTextLook> style(const Document& document,
                                                  const AiBaseTextStyle& base) const;

  private:
    ai::AiLandedText& landed_;
    Readers readers_;
};

}  // namespace kestrova::thought_editor
