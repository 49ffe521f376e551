// The web links in a source row's title: a click (or Enter on the focused link) opens the address
// through the URL launcher and not the source note; a launch that fails or throws says "Unable to
// open link"; the plain part of the title still opens the note.
#include <glibmm/main.h>
#include <gtkmm/settings.h>

#include <stdexcept>

#include "engine/plugins/url_launcher.h"
#include "features/insights/widgets/insight_sources_section.h"
#include "features/insights/widgets/source_row.h"
#include "insights_ui_support.h"

namespace kestrova::insights::testing {
namespace {

enum class Launch { opens, fails, throws };

class ScriptedUrls final : public platform::UrlLauncher {
  public:
    bool canLaunch(const std::string&) const override { return true; }
    void launchUrl(std::string url, LaunchCallback callback) override {
        launched.push_back(url);
        if (next == Launch::throws) {
            throw std::runtime_error("no handler");
        }
        // The platform answers on the main loop after the call returned.
        const bool opened = next == Launch::opens;
        Glib::signal_idle().connect_once([callback, opened] { callback(opened); });
    }
    Launch next = Launch::opens;
    std::vector<std::string> launched;
};

struct Toast {
    std::string message;
    bool isError = false;
};

TEST_F(InsightsUi, AWebLinkInASourceTitleOpensThroughTheLauncher) {
    insight = createNote("Reading notes");
    const auto source = createNote("See [docs](https://example.org/d) and more");
    wait(insights().promoteToInsight(source, insight));
    settle();

    auto urls = std::make_shared<ScriptedUrls>();
    std::vector<Toast> toasts;
    std::vector<std::int64_t> openedNotes;
    InsightsHost host;
    host.urls = urls;
    host.toast = [&](Gtk::Widget&, const std::string& message, bool isError) {
        toasts.push_back({message, isError});
    };
    host.openNote = [&](std::int64_t id) { openedNotes.push_back(id); };
    auto owned = std::make_unique<InsightSourcesSection>(*container, insight, std::move(host));
    InsightSourcesSection& section = *owned;
    showInWindow(std::move(owned), 800, 300);
    ASSERT_TRUE(until([&] { return section.shownIds().size() == 1; }));
    auto* row =
        gtk_test::findNamed<SourceRow>(section, "insight-source-row-" + std::to_string(source));
    ASSERT_NE(row, nullptr);
    home::ThoughtLinkText& title = row->title();
    ASSERT_EQ(title.segments().size(), 3u);
    EXPECT_EQ(title.get_text(), "See docs and more");  // the label, not the markdown
    ASSERT_TRUE(until([&] { return title.get_mapped() && title.linkArea(0).get_width() > 4; }));
    screenshot("source-title-link-light-800");

    // Each case's click is a click of its own, not the second half of a double click.
    auto settings = Gtk::Settings::get_default();
    const int doubleClick = settings->property_gtk_double_click_time();
    settings->property_gtk_double_click_time() = 1;
    const struct {
        Launch launch;
        bool error;
    } cases[] = {{Launch::opens, false}, {Launch::fails, true}, {Launch::throws, true}};
    for (const auto& c : cases) {
        urls->next = c.launch;
        const std::size_t before = urls->launched.size();
        toasts.clear();
        const Gdk::Rectangle link = title.linkArea(0);
        gtk_test::pointerTo(GTK_WIDGET(title.gobj()), link.get_x() + link.get_width() / 2,
                            link.get_y() + link.get_height() / 2);
        gtk_test::button(true);
        gtk_test::button(false);
        ASSERT_TRUE(until([&] { return urls->launched.size() == before + 1; }, 3000));
        EXPECT_EQ(urls->launched.back(), "https://example.org/d");
        if (c.error) {
            ASSERT_TRUE(until([&] { return !toasts.empty(); }, 3000));
            EXPECT_EQ(toasts[0].message, "Unable to open link");
            EXPECT_TRUE(toasts[0].isError);
        } else {
            gtk_test::pump(100);
            EXPECT_TRUE(toasts.empty());
        }
        EXPECT_TRUE(openedNotes.empty()) << "a link click also opened the source note";
    }

    // Enter on the focused link opens it too, and leaves the next click to the row: the plain
    // words of the title open the note.
    urls->next = Launch::opens;
    window->present();
    title.grab_focus();
    ASSERT_TRUE(until([&] { return title.has_focus(); }, 3000));
    gtk_test::keyChord({GDK_KEY_Return});
    ASSERT_TRUE(until([&] { return urls->launched.size() == 4; }, 3000));
    gtk_test::pointerTo(GTK_WIDGET(title.gobj()), 4, title.get_allocated_height() / 2);
    gtk_test::button(true);
    gtk_test::button(false);
    EXPECT_TRUE(until([&] { return openedNotes.size() == 1; }, 3000));
    EXPECT_EQ(urls->launched.size(), 4u);

    settings->property_gtk_double_click_time() = doubleClick;
    design::ThemeRuntime::instance().apply(design::AppThemeMode::softDark, false);
    resize(500, 300);
    screenshot("source-title-link-dark-500");
}

}  // namespace
}  // namespace kestrova::insights::testing
