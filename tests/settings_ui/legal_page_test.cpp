#include <gtkmm/textview.h>

#include <fstream>

#include "features/settings_screen/ui/pages/legal_information_screen.h"
#include "features/settings_screen/ui/shell/settings_list.h"
#include "features/settings_screen/ui/shell/settings_navigator.h"
#include "settings_ui_support.h"
#include "support/slow_frames.h"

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
    // Every legal page of the site is one row away.
    legal->row("Refund Policy")->activate();
    legal->row("Legal updates")->activate();
    ASSERT_EQ(opened.size(), 3u);
    EXPECT_NE(opened[1].find("/refund-policy"), std::string::npos);
    EXPECT_NE(opened[2].find("/legal-updates"), std::string::npos);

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

// Thousands of lines laid out as one widget are taller than the display server allows, and a
// line wider than the drawer ran past its edge: the notice scrolls its own view, wrapped.
TEST_F(LegalPageTest, ALongNoticeIsLaidOutOnlyWhereItShowsAndFitsTheDrawer) {
    const auto dir = assets();
    // Either count lays out far taller than the 32,767 px an X window may be; the sanitizers'
    // build lays out each line many times slower, so it takes the smaller one.
    const int lines = gtk_test::kSanitizerBuild ? 2500 : 8000;
    {
        std::ofstream out(dir / "legal" / "OPEN-SOURCE-LICENSES.txt");
        for (int i = 0; i < lines; ++i) {
            out << "Line " << i << ": " << std::string(110, 'x') << "\n";
        }
    }
    auto texts = std::make_shared<LegalTextCache>(dir);
    UrlOpener opener = [](const std::string&, std::function<void(bool)> done) { done(true); };
    auto* legal = Gtk::make_managed<LegalInformationScreen>(host, texts, opener, [] {});
    auto* navigator = Gtk::make_managed<SettingsNavigator>(*legal);
    show(*navigator, 440, 700);
    legal->row("Open-source licenses")->activate();
    auto* notice = dynamic_cast<BundledLegalDocumentScreen*>(&navigator->top());
    ASSERT_NE(notice, nullptr);
    ASSERT_TRUE(notice->loaded());
    auto* view = dynamic_cast<Gtk::TextView*>(notice->scroller().get_child());
    ASSERT_NE(view, nullptr) << "the text view scrolls itself, with no viewport around it";
    // Laying out 8,000 wrapped lines takes the text view many idle passes: many more under the
    // sanitizers, so the bound follows the build, not a guess of one machine's speed.
    const auto bound = std::chrono::seconds(gtk_test::kSanitizerBuild ? 60 : 10);
    ASSERT_TRUE(pumpUntil([&] { return view->get_allocated_height() > 1; }, bound));
    EXPECT_LE(view->get_allocated_height(), 700);
    EXPECT_LE(view->get_allocated_width(), 440);
    EXPECT_NE(view->get_wrap_mode(), Gtk::WRAP_NONE);
    // The end of the text can be scrolled to.
    auto adjustment = notice->scroller().get_vadjustment();
    ASSERT_TRUE(pumpUntil([&] { return adjustment->get_upper() > lines * 10; }, bound));
    screenshot("legal-long-notice-440");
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
