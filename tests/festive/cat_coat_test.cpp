// Coats: the presets by name, custom fur colours and the rim a dark theme gives a dark coat.
#include "features/festive/cat_coat.h"

#include <gtest/gtest.h>

namespace kestrova::festive {
namespace {

// Checks coats as plain values: the rim follows from the fur and the theme flag together, and a
// preset survives the trip to its name and back. Custom coats follow the same rim rule, so black
// fur gets a rim in a dark theme and mid grey does not.
TEST(CatCoats, RimOnlyForDarkFurInADarkTheme) {
    EXPECT_EQ(coatOutline(catCoatOf(CatSkin::black), true), kCatRimWhite);
    EXPECT_FALSE(coatOutline(catCoatOf(CatSkin::black), false).has_value());
    EXPECT_FALSE(coatOutline(catCoatOf(CatSkin::ginger), true).has_value());
    EXPECT_TRUE(coatOutline(customCatCoat(0xFF000000), true).has_value());
    EXPECT_FALSE(coatOutline(customCatCoat(0xFF808080), true).has_value());
}

TEST(CatCoats, PresetsAndNames) {
    // Two skins sharing a name would fail here, since one name can give back only one skin.
    for (CatSkin s : kCatSkins) {
        EXPECT_EQ(catSkinFromName(catSkinName(s)), s);
    }
    EXPECT_FALSE(catSkinFromName("tabby").has_value());
    EXPECT_EQ(catCoatOf(CatSkin::curly).earScale, 1.45);
    EXPECT_TRUE(catCoatOf(CatSkin::ginger).fluffy);
    EXPECT_EQ(catCoatOf(CatSkin::patches).tailTip, 0xFF15110FU);
    const CatCoat custom = customCatCoat(0xFF123456);
    EXPECT_EQ(custom.eyes, 0xFFD9E36AU);
    EXPECT_EQ(custom.nose, 0xFFE38FA6U);
    EXPECT_EQ(catSkinTitle(CatSkin::patches), "Patches");
}

}  // namespace
}  // namespace kestrova::festive
