/*
 * Maps each cat skin to a lowercase name and a capitalised label, and finds a skin again from its
 * name.
 */
#include "features/settings_screen/models/settings_preferences.h"

#include <array>

namespace kestrova::settings {

namespace {

constexpr std::array<CatSkin, 4> kSkins{CatSkin::black, CatSkin::ginger, CatSkin::patches,
                                        CatSkin::curly};

}  // namespace

std::string_view catSkinName(CatSkin skin) {
    switch (skin) {
        case CatSkin::black:
            return "black";
        case CatSkin::ginger:
            return "ginger";
        case CatSkin::patches:
            return "patches";
        case CatSkin::curly:
            return "curly";
    }
    // Reached only by a value outside the enum, which then reads as the black skin.
    return "black";
}

// Compares name exactly with each skin's catSkinName, so "Ginger" finds nothing. A new skin has to
// join kSkins too, or its name is never found.
std::optional<CatSkin> catSkinFromName(std::string_view name) {
    for (CatSkin skin : kSkins) {
        if (catSkinName(skin) == name) {
            return skin;
        }
    }
    return std::nullopt;
}

std::string_view catSkinLabel(CatSkin skin) {
    switch (skin) {
        case CatSkin::black:
            return "Black";
        case CatSkin::ginger:
            return "Ginger";
        case CatSkin::patches:
            return "Patches";
        case CatSkin::curly:
            return "Curly";
    }
    return "Black";
}

}  // namespace kestrova::settings
