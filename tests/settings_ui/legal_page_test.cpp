#include <fstream>

#include "features/settings_screen/ui/pages/legal_information_screen.h"
#include "features/settings_screen/ui/shell/settings_list.h"
#include "features/settings_screen/ui/shell/settings_navigator.h"
#include "settings_ui_support.h"

namespace kestrova::settings::testing {
namespace {

class LegalPageTest : public SettingsUiTest {
  protected:
    std::filesystem::path assets() {
        const auto dir = folder / "assets";
        std::filesystem::create_directories(dir / "legal");
        return dir;
    }
};

TEST_F(LegalPageTest, NoticesOpenInsideAndAreReadOnce) {
    const auto dir = assets();
    std::ofstream(dir / "legal" / "APACHE-2.0.txt") << "Apache License\nVersion 2.0\n";
    auto texts = std::make_shared<LegalTextCache>(dir);
    std::vector<std::string> opened;
    UrlOpener opener = [&opened](const std::string& a, std::function<void(bool)> done) {
        opened.push_back(a);
        done(true);
    };
    auto* legal = Gtk::make_managed<LegalInformationScreen>(host, texts, opener, [] {});
    auto* navigator = Gtk::make_managed<SettingsNavigator>(*legal);
    show(*navigator, 1280);
    legal->row("Privacy Policy")->activate();
    ASSERT_EQ(opened.size(), 1u);
    EXPECT_EQ(opened[0].substr(0, 8), "https://");
    EXPECT_NE(opened[0].find("/privacy"), std::string::npos);

    legal->row("Apache 2.0 license")->activate();
    ASSERT_EQ(navigator->depth(), 2);
    auto* notice = dynamic_cast<BundledLegalDocumentScreen*>(&navigator->top());
    ASSERT_NE(notice, nullptr);
    EXPECT_TRUE(notice->loaded());
    screenshot("legal-apache");
    notice->backButton().clicked();
    legal->row("Apache 2.0 license")->activate();
    EXPECT_EQ(texts->reads(), 1);

    // The notice that is missing shows its title and the failure text.
    navigator->pop();
    legal->row("AI model attributions")->activate();
    auto* missing = dynamic_cast<BundledLegalDocumentScreen*>(&navigator->top());
    ASSERT_NE(missing, nullptr);
    EXPECT_FALSE(missing->loaded());
    EXPECT_EQ(missing->title(), "AI model attributions");
}

TEST_F(LegalPageTest, ALinkThatCannotOpenShowsTheToast) {
    std::vector<std::string> toasts;
    host->toast = [&toasts](Gtk::Widget&, const std::string& m, bool isError) {
        EXPECT_TRUE(isError);
        toasts.push_back(m);
    };
    auto texts = std::make_shared<LegalTextCache>(assets());
    UrlOpener refuses = [](const std::string&, std::function<void(bool)> done) { done(false); };
    auto* legal = Gtk::make_managed<LegalInformationScreen>(host, texts, refuses, [] {});
    show(*legal, 500);
    legal->row("Terms of Service")->activate();
    ASSERT_EQ(toasts.size(), 1u);
    EXPECT_EQ(toasts[0].rfind("Unable to open https://", 0), 0u);
    EXPECT_EQ(toasts[0].back(), '.');
    screenshot("legal-500");
}

}  // namespace
}  // namespace kestrova::settings::testing
