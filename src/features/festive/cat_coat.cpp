/*
 * Maps each cat skin to its stored name, its title and its coat, and decides whether a coat needs
 * a rim in a dark theme. The switches leave black for after the switch, which also catches values
 * outside the enum.
 */
#include "features/festive/cat_coat.h"

#include <cmath>

namespace kestrova::festive {

std::string_view catSkinName(CatSkin skin) {
    switch (skin) {
        case CatSkin::ginger:
            return "ginger";
        case CatSkin::patches:
            return "patches";
        case CatSkin::curly:
            return "curly";
        case CatSkin::black:
            break;
    }
    return "black";
}

// Searches through catSkinName(), so the two directions cannot drift apart. The match is exact:
// "Ginger" with a capital gives none.
std::optional<CatSkin> catSkinFromName(std::string_view name) {
    for (CatSkin s : kCatSkins) {
        if (catSkinName(s) == name) {
            return s;
        }
    }
    return std::nullopt;
}

std::string_view catSkinTitle(CatSkin skin) {
    switch (skin) {
        case CatSkin::ginger:
            return "Ginger";
        case CatSkin::patches:
            return "Patches";
        case CatSkin::curly:
            return "Curly";
        case CatSkin::black:
            break;
    }
    return "Black";
}

CatCoat catCoatOf(CatSkin skin) {
    // Starts from the struct's defaults, which are the black coat; a case sets just what differs,
    // and an unset optional colour stays none.
    CatCoat c;
    switch (skin) {
        case CatSkin::ginger:
            c.fur = 0xFFD9822B;
            c.light = 0xFFF6D9AE;
            c.stripes = 0xFFB0601C;
            c.eyes = 0xFFC9A04A;
            c.nose = 0xFFD98C7A;
            c.fluffy = true;
            c.socks = true;
            break;
        case CatSkin::patches:
            c.fur = 0xFFF4F1EC;
            c.patch = 0xFF6E5A48;
            c.stripes = 0xFF45372B;
            c.tailTip = 0xFF15110F;
            c.nose = 0xFFEBA3B4;
            break;
        case CatSkin::curly:
            c.fur = 0xFF8A7560;
            c.light = 0xFFF4F1EC;
            c.stripes = 0xFF5B4B3C;
            c.eyes = 0xFFBEDDA2;
            c.nose = 0xFFD08A7C;
            c.curls = true;
            c.earScale = 1.45;
            c.eyeScale = 1.25;
            c.blaze = true;
            c.socks = true;
            break;
        case CatSkin::black:
            break;
    }
    return c;
}

CatCoat customCatCoat(Argb fur) {
    CatCoat c;
    c.fur = fur;
    return c;
}

// Undoes the sRGB curve per channel before weighting; alpha is ignored.
double argbLuminance(Argb colour) {
    const auto lin = [](unsigned v) {
        const double c = v / 255.0;
        return c <= 0.03928 ? c / 12.92 : std::pow((c + 0.055) / 1.055, 2.4);
    };
    return 0.2126 * lin((colour >> 16) & 0xFF) + 0.7152 * lin((colour >> 8) & 0xFF) +
           0.0722 * lin(colour & 0xFF);
}

std::optional<Argb> coatOutline(const CatCoat& coat, bool dark) {
    // The default fur 0xFF17151A has a luminance of about 0.008 and gets the rim; the curly fur,
    // at about 0.19, gets none.
    if (dark && argbLuminance(coat.fur) < 0.05) {
        return kCatRimWhite;
    }
    return std::nullopt;
}

}  // namespace kestrova::festive
