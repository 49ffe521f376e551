#include "app_icons.h"

#include <gtest/gtest.h>
#include <gtk/gtk.h>

#include <algorithm>
#include <string>
#include <vector>

namespace {

std::vector<std::string> searchPath() {
    gchar** path = nullptr;
    gint count = 0;
    gtk_icon_theme_get_search_path(gtk_icon_theme_get_default(), &path, &count);
    std::vector<std::string> out(path, path + count);
    g_strfreev(path);
    return out;
}

TEST(AppIcons, TheApplicationsFolderJoinsTheThemeOnceAndFollowsTheAssetFolderSetting) {
    if (!gtk_init_check(nullptr, nullptr))
        GTEST_SKIP() << "no X display";
    g_setenv("KESTROVA_ASSET_DIR", "/tmp/kestrova-assets-for-test", TRUE);
    EXPECT_EQ(kestrova::launcher::appIconDir(), "/tmp/kestrova-assets-for-test/icons");
    // A second start of the step (and the application's own, which checks the same way) adds
    // nothing: a folder appended after the theme was read makes GTK read it all again.
    kestrova::launcher::prepareIconTheme("app.kestrova");
    kestrova::launcher::prepareIconTheme("app.kestrova");
    const auto path = searchPath();
    EXPECT_EQ(std::count(path.begin(), path.end(), "/tmp/kestrova-assets-for-test/icons"), 1);
    g_unsetenv("KESTROVA_ASSET_DIR");
    EXPECT_NE(kestrova::launcher::appIconDir().find("/assets/icons"), std::string::npos);
}

}  // namespace
