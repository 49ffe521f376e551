// The look of a cat: its colours and a few shape flags (`CatCoat`), the four preset skins, and the
// outline a dark theme gives a coat too dark to see against it.
#pragma once

#include <cstdint>
#include <optional>
#include <string_view>

namespace kestrova::festive {

enum class CatSkin { black, ginger, patches, curly };

inline constexpr CatSkin kCatSkins[] = {CatSkin::black, CatSkin::ginger, CatSkin::patches,
                                        CatSkin::curly};

// "black", "ginger", "patches", "curly": the stored names.
std::string_view catSkinName(CatSkin skin);
std::optional<CatSkin> catSkinFromName(std::string_view name);
// "Black", "Ginger", "Patches", "Curly".
std::string_view catSkinTitle(CatSkin skin);
inline constexpr std::string_view kCustomCoatTitle = "Custom colour";

using Argb = std::uint32_t;

struct CatCoat {
    Argb fur = 0xFF17151A;
    std::optional<Argb> light{};
    std::optional<Argb> patch{};
    std::optional<Argb> stripes{};
    std::optional<Argb> tailTip{};
    Argb eyes = 0xFFD9E36A;
    Argb nose = 0xFFE38FA6;
    bool fluffy = false;
    bool curls = false;
    double earScale = 1.0;
    double eyeScale = 1.0;
    bool blaze = false;
    bool socks = false;

    friend bool operator==(const CatCoat&, const CatCoat&) = default;
};

// The preset of a skin (an unknown skin counts as black).
CatCoat catCoatOf(CatSkin skin);
// The chosen colour as fur, every other field at its default.
CatCoat customCatCoat(Argb fur);

// Relative luminance (sRGB, 0..1) of an ARGB colour.
double argbLuminance(Argb colour);
// White at alpha 0.22 in a dark theme for a fur darker than luminance 0.05; otherwise none.
std::optional<Argb> coatOutline(const CatCoat& coat, bool dark);
inline constexpr Argb kCatRimWhite = 0x38FFFFFF;  // white at 22 %

}  // namespace kestrova::festive
