/*
 * Checks how SystemAppearance reads a dark preference from the GTK theme value, first through its
 * parser alone, then through a whole object built while GTK_THEME is set. The second test needs a
 * display and skips itself without one.
 */
#include <gtest/gtest.h>

#include <cstdlib>

#include "design/widgets/system_appearance.h"
#include "gallery_support.h"

namespace kestrova::design {
namespace {

TEST(DeviceThemeTest, GtkThemeDarkVariantIsReadAsDark) {
    struct Case {
        const char* value;
        std::optional<Brightness> expected;
    };
    // The ":dark" suffix alone gives an answer; a name that merely ends in "-dark" does not.
    const Case cases[] = {
        {"Adwaita:dark", Brightness::dark},
        {"Adwaita-dark", std::nullopt},
        {"Adwaita", std::nullopt},
        {"Adwaita:light", std::nullopt},
        {"", std::nullopt},
        {nullptr, std::nullopt},
        {"Yaru:dark", Brightness::dark},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(SystemAppearance::fromGtkThemeValue(c.value), c.expected)
            << (c.value ? c.value : "(unset)");
    }
}

// It used to be ignored: the desktop's answer (light on a bare session) won.
TEST(DeviceThemeTest, AnAppStartedWithGtkThemeDarkFollowsIt) {
    if (!gallery::initGtk()) {
        GTEST_SKIP() << "no display";
    }
    const char* before = std::getenv("GTK_THEME");
    // Copied before setenv, because the text getenv points to may change or vanish once the
    // variable is set again.
    const std::string saved = before ? before : "";
    ::setenv("GTK_THEME", "Adwaita:dark", 1);
    {
        SystemAppearance appearance;
        EXPECT_TRUE(appearance.known());
        EXPECT_EQ(appearance.brightness(), Brightness::dark);
    }
    if (before) {
        ::setenv("GTK_THEME", saved.c_str(), 1);
    } else {
        ::unsetenv("GTK_THEME");
    }
}

}  // namespace
}  // namespace kestrova::design
