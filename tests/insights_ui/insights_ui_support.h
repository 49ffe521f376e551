// The insights views in a real window over a real database: a provider container on the
// editor fixture's database, an insight with its sources, real note editors for the twin editor
// and the window's pixels as test artefacts.
#pragma once

#include <gtest/gtest.h>
#include <gtkmm/window.h>

#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

#include "../thought_editor_state/editor_state_support.h"
#include "core/async/main_loop.h"
#include "core/prefs/preferences_provider.h"
#include "db/database_provider.h"
#include "design/widgets/theme_runtime.h"
#include "features/insights/widgets/insights_host.h"
#include "features/thought_editor/view/ui/thought_editor_page.h"
#include "gallery_support.h"
#include "notes/providers/repository_providers.h"
#include "notes/repositories/insights_repository.h"
#include "support/gtk_pump.h"
#include "support/temp_dir.h"
#include "support/widget_lookup.h"
#include "support/xtest_input.h"

namespace kestrova::insights::testing {

// Tests build an insight, put a view on it into a window and drive it there. The provider
// container and the editor fixture share one database, so what a test writes through either is
// what the views read.
class InsightsUi : public ::testing::Test, public thought_editor::testing::EditorStateFixture {
  protected:
    void SetUp() override {
        // Has to be in place before GTK starts. The simple input method keeps one from the user's
        // environment from swallowing or delaying typed keys.
        setenv("GTK_IM_MODULE", "gtk-im-context-simple", 1);
        if (!design::gallery::initGtk()) {
            // A skip returns from here with the container and window still null, and GoogleTest
            // runs TearDown all the same, which is why that checks the window first.
            GTEST_SKIP() << "no display";
        }
        if (!gtk_test::hasXTest()) {
            GTEST_SKIP() << "the display has no XTEST";
        }
        design::ThemeRuntime::instance().apply(design::AppThemeMode::softWhite, false);
        const auto dir = kestrova::testing::processTempDir() /
                         ::testing::UnitTest::GetInstance()->current_test_info()->name();
        // Emptied first, so preferences stored by an earlier run of the same test cannot change
        // this one.
        std::filesystem::remove_all(dir);
        prefs = std::make_shared<PreferencesStore>(dir);
        // The fixture owns the database; the container only borrows it.
        std::shared_ptr<db::AppDatabase> shared(db.get(), [](db::AppDatabase*) {});
        container = std::make_unique<ProviderContainer>(std::vector<ProviderOverride>{
            databaseProvider.overrideWith([shared](Ref&) { return shared; }),
            preferencesStoreProvider.overrideWithValue(prefs)});
    }
    void TearDown() override {
        // The order matters: the view is taken out of the window and destroyed, then the window
        // goes, then the work they left behind is run to its end. Only after that is the container
        // dropped, so late work can still read its providers.
        if (window) {
            window->remove();
        }
        shown.reset();
        window.reset();
        settle();
        gtk_test::pump(20);
        container.reset();
        // The theme runtime is one instance for the whole process, so a test that switched the
        // theme must not pass it on to the next.
        design::ThemeRuntime::instance().apply(design::AppThemeMode::softWhite, false);
    }

    notes::InsightsRepository& insights() {
        return *container->read(notes::insightsRepositoryProvider);
    }
    // An insight with `count` dropped-in (background) sources, each with some text.
    void makeInsight(int count) {
        // The sources get no citation number, which is what keeps them in the background.
        // sources[n - 1] is "Source n", and a count of 0 leaves an insight without sources.
        insight = createNote("Reading notes");
        for (int n = 1; n <= count; ++n) {
            const auto id = createNote("Source " + std::to_string(n));
            wait(thoughts->updateThoughtFields(
                withBody(row(id), "The quick brown fox " + std::to_string(n))));
            wait(insights().promoteToInsight(id, insight));
            sources.push_back(id);
        }
        settle();
    }
    // Works on a copy. Body and plain text are set alike and the JSON form is cleared, so no older
    // form of the note contradicts the new text.
    static db::Thought withBody(db::Thought t, const std::string& text) {
        t.body = text;
        t.bodyPlaintext = text;
        t.bodyJson.reset();
        t.bodyFormat = "markdown";
        return t;
    }

    // A real note editor page, as the app embeds one.
    std::unique_ptr<Gtk::Widget> editorPage(std::int64_t id,
                                            thought_editor::ThoughtEditorController* controller,
                                            thought_editor::view::ThoughtEditorPageOptions o = {}) {
        // Overrides whatever the caller put into these two options. The controller is passed as a
        // plain pointer, so the caller keeps it alive as long as the page uses it.
        o.embedded = true;
        o.controller = controller;
        auto page =
            std::make_unique<thought_editor::view::ThoughtEditorPage>(id, services(), std::move(o));
        page->show();
        return page;
    }

    void showInWindow(std::unique_ptr<Gtk::Widget> widget, int width, int height) {
        shown = std::move(widget);
        window = std::make_unique<Gtk::Window>();
        window->set_default_size(width, height);
        window->add(*shown);
        window->show_all();
        gtk_test::pump(60);
    }
    void resize(int width, int height) {
        window->resize(width, height);
        // A resize is only a request, and the new size arrives through the main loop. Only the
        // width is waited for; a change of height alone relies on the pump below.
        gtk_test::pumpUntil([&] { return window->get_allocated_width() == width; }, 3000);
        gtk_test::pump(60);
    }
    void screenshot(const std::string& name) {
        // The pixels are read from the window itself, so pending drawing gets time to finish
        // first. A failed ASSERT here ends this helper, not the test that called it.
        gtk_test::pump(30);
        auto gdkWindow = window->get_window();
        ASSERT_TRUE(gdkWindow);
        auto image =
            Gdk::Pixbuf::create(gdkWindow, 0, 0, gdkWindow->get_width(), gdkWindow->get_height());
        ASSERT_TRUE(image);
        design::gallery::saveArtifact(image, name);
    }
    bool until(const std::function<bool()>& done, int ms = 8000) {
        return gtk_test::pumpUntil(
            [&] {
                // Settling on every poll lets the fixture's pending work move on before the
                // condition is looked at; pumping GTK alone is not relied on for that. The result
                // is false when the time runs out, so callers should check it.
                settle();
                return done();
            },
            ms);
    }

    std::shared_ptr<PreferencesStore> prefs;
    std::unique_ptr<ProviderContainer> container;
    std::unique_ptr<Gtk::Window> window;
    // The view is owned here and not by the window, which is why TearDown can destroy it while the
    // window still exists.
    std::unique_ptr<Gtk::Widget> shown;
    std::int64_t insight = 0;
    std::vector<std::int64_t> sources;
};

}  // namespace kestrova::insights::testing
