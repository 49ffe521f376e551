// Every icon the app names is one the window can show: the icon table, the Material names that
// toasts carry, and every symbolic name the sources spell out, looked up in the icon theme the
// app runs with (Adwaita and our own SVGs).
#include <gtest/gtest.h>
#include "support/test_paths.h"

#include <gtkmm/icontheme.h>

#include <filesystem>
#include <fstream>
#include <set>
#include <sstream>

#include "design/icons/app_icon.h"
#include "design/widgets/theme_session.h"
#include "gallery_support.h"

namespace kestrova::design {
namespace {

class IconTable : public ::testing::Test {
  protected:
    void SetUp() override {
        if (!gallery::initGtk()) {
            GTEST_SKIP() << "no display";
        }
        addAppIconsToTheme();
        theme = Gtk::IconTheme::get_default();
    }
    bool shows(std::string_view name) const {
        // A lookup, as a GtkImage makes it: has_icon() does not see the search path's loose files.
        return !name.empty() && static_cast<bool>(theme->lookup_icon(std::string(name), 16,
                                                                     Gtk::IconLookupFlags(0)));
    }
    Glib::RefPtr<Gtk::IconTheme> theme;
};

TEST_F(IconTable, EveryNamedIconExists) {
    for (const AppIcon icon : allAppIcons()) {
        const AppIconSource source = appIconSource(icon);
        const std::string name(source.themeName.empty()
                                   ? std::filesystem::path(source.assetFile).stem().string()
                                   : std::string(source.themeName));
        EXPECT_TRUE(shows(name)) << "AppIcon " << static_cast<int>(icon) << ": " << name;
    }
    for (const std::string_view material : knownMaterialIconNames()) {
        EXPECT_TRUE(shows(themeIconName(material))) << material;
    }
    // The sources: every "...-symbolic" literal, and the icon word of every toast
    // ({"text", isError, "icon"}).
    std::set<std::string> names, toastIcons;
    for (const auto& entry :
         std::filesystem::recursive_directory_iterator(std::string(KESTROVA_SOURCE_DIR) + "/src")) {
        const auto ext = entry.path().extension();
        if (ext != ".cpp" && ext != ".h") {
            continue;
        }
        std::ifstream in(entry.path());
        std::stringstream text;
        text << in.rdbuf();
        const std::string body = text.str();
        for (std::size_t at = body.find("-symbolic\""); at != std::string::npos;
             at = body.find("-symbolic\"", at + 1)) {
            const std::size_t open = body.find_last_of('"', at);
            const std::string name = body.substr(open + 1, at + 9 - open - 1);
            // A bare "-symbolic" is a suffix joined at run time, not a name.
            if (!name.starts_with("-") &&
                name.find_first_not_of("abcdefghijklmnopqrstuvwxyz0123456789-") ==
                    std::string::npos) {
                names.insert(name);
            }
        }
        for (const std::string_view flag : {"true, \"", "false, \""}) {
            for (std::size_t at = body.find(flag); at != std::string::npos;
                 at = body.find(flag, at + 1)) {
                const std::size_t from = at + flag.size();
                const std::size_t close = body.find('"', from);
                const std::string word = body.substr(from, close - from);
                if (!word.empty() && body.compare(close, 2, "\"}") == 0 &&
                    word.find_first_not_of("abcdefghijklmnopqrstuvwxyz_") == std::string::npos) {
                    toastIcons.insert(word);
                }
            }
        }
    }
    ASSERT_GT(names.size(), 50u);  // the scan read the tree
    ASSERT_FALSE(toastIcons.empty());
    for (const auto& name : names) {
        EXPECT_TRUE(shows(name)) << name;
    }
    for (const auto& name : toastIcons) {
        EXPECT_TRUE(shows(themeIconName(name))) << "toast icon " << name;
    }
}

}  // namespace
}  // namespace kestrova::design
