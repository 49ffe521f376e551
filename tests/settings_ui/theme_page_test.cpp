/*
 * Drives the theme page through its buttons and its file intake, then checks the theme state, the
 * stored settings row and the size notices. A click reaches ThemeState, which writes through the
 * port, and the port hands the name straight back as a row. The page catches up through the main
 * loop, so the tests pump before they look at buttons or rows.
 */
#include <gtkmm/togglebutton.h>

#include <fstream>

#include "features/settings_screen/providers/settings_repository.h"
#include "features/settings_screen/ui/pages/custom_theme_screen.h"
#include "settings_ui_support.h"

namespace kestrova::settings::testing {
namespace {

// The shell's theme state with its row write applied straight back.
class AppliedBack final : public design::ThemeSettingsPort {
  public:
    void setThemeName(const std::string& name) override {
        // Null until the fixture's SetUp links the two; a name written before that is dropped.
        if (state != nullptr) {
            state->applyRow(name);
        }
    }
    design::ThemeState* state = nullptr;
};

class ThemePageTest : public SettingsUiTest {
  protected:
    void SetUp() override {
        SettingsUiTest::SetUp();
        // The base skip does not stop this override, and without the check `store` would be passed
        // on as null.
        if (IsSkipped()) {
            return;
        }
        theme = std::make_unique<design::ThemeState>(
            design::ThemeStartupSnapshot{"softDark", false}, store, port);
        // State and port refer to each other, so the link back can only be made once the state
        // exists.
        port.state = theme.get();
        host->themeState = [this] { return theme.get(); };
        host->platformBrightness = [this] { return desktop; };
        // Records the size it was asked about and answers no, so a test can count the notices.
        host->confirmFileSize = [this](Gtk::Widget&, std::int64_t bytes) -> Task<bool> {
            noticeFor.push_back(bytes);
            co_return false;
        };
    }
    CustomThemeScreen* open(int width = 1280) {
        auto* page = Gtk::make_managed<CustomThemeScreen>(host, [] {});
        show(*page, width);
        // The choices may not exist when the constructor returns; tests dereference them, so wait
        // for one to appear.
        pumpUntil([page] { return page->choice("theme-soft-light") != nullptr; });
        return page;
    }

    // Declared before `theme`, so it is destroyed after the state that was given it.
    AppliedBack port;
    std::unique_ptr<design::ThemeState> theme;
    std::optional<design::Brightness> desktop = design::Brightness::dark;
    std::vector<std::int64_t> noticeFor;
};

TEST_F(ThemePageTest, DeviceOnPaperFollowsTheDarkDesktopAndLightOnSoftStopsFollowing) {
    auto* page = open();
    ASSERT_NE(page->choice("theme-paper-dark"), nullptr);
    EXPECT_TRUE(page->choice("theme-paper-dark")->get_active());
    screenshot("theme-1280-dark");
    page->choice("theme-paper-system")->clicked();
    // The desktop is dark here, so following it resolves to softDark, the same theme as at the
    // start; only followsSystem() tells the two apart.
    EXPECT_EQ(theme->theme(), design::AppThemeMode::softDark);
    EXPECT_TRUE(theme->followsSystem());
    ASSERT_TRUE(pumpUntil([&] { return page->choice("theme-paper-system")->get_active(); }));
    page->choice("theme-soft-light")->clicked();
    EXPECT_EQ(theme->theme(), design::AppThemeMode::softClassicLight);
    EXPECT_FALSE(theme->followsSystem());
    design::ThemeRuntime::instance().apply(design::AppThemeMode::softClassicLight, false);
    ASSERT_TRUE(pumpUntil([&] { return page->choice("theme-soft-light")->get_active(); }));
    screenshot("theme-1280-light");
}

TEST_F(ThemePageTest, AnActiveCustomThemeSelectsNoFamily) {
    auto repository = container->read(settingsRepositoryProvider);
    notes::testing::wait(repository->setThemeName("custom:softDark:abc"));
    auto* page = open(500);
    // The row loads asynchronously. Rebuilding before it arrives would draw the page without the
    // custom name.
    ASSERT_TRUE(pumpUntil([&] {
        const auto row = container->read(userSettingsProvider);
        return row.hasValue() && row.value().has_value();
    }));
    page->rebuild();
    for (const char* key : {"theme-soft-light", "theme-soft-dark", "theme-soft-system",
                            "theme-paper-light", "theme-paper-dark", "theme-paper-system"}) {
        EXPECT_FALSE(page->choice(key)->get_active()) << key;
    }
    EXPECT_TRUE(page->showsBackgroundPanel());
    screenshot("theme-500-custom");
}

// A huge pick used to be read whole before its size was looked at.
TEST_F(ThemePageTest, AnImageAtTheLimitIsRefusedUnreadAndASmallOneIsStored) {
    auto* page = open();
    const auto huge = folder / "huge.png";
    { std::ofstream out(huge, std::ios::binary); }
    // Grows the empty file to exactly the limit without writing its content. The refusal below
    // shows that the limit itself is already too large.
    std::filesystem::resize_file(huge, kBackgroundImageLimitBytes);
    page->takePickedFile(huge.string());
    ASSERT_TRUE(pumpUntil([&] { return !noticeFor.empty(); }));
    EXPECT_EQ(noticeFor, std::vector<std::int64_t>{kBackgroundImageLimitBytes});
    EXPECT_FALSE(container->read(userSettingsProvider).value().has_value());

    const auto small = folder / "small.png";
    // The temporary stream closes at the end of the statement, so all 7 bytes are on disk before
    // the pick.
    std::ofstream(small, std::ios::binary) << "PNGDATA";
    page->takePickedFile(small.string());
    ASSERT_TRUE(pumpUntil([&] {
        const auto row = container->read(userSettingsProvider);
        return row.hasValue() && row.value() && row.value()->industrialBackground.has_value();
    }));
    // Still the one notice from the huge file: the small one was stored without asking.
    EXPECT_EQ(noticeFor.size(), 1u);
}

}  // namespace
}  // namespace kestrova::settings::testing
