// A home screen over its own container and a fixture database, shown in a real window at the
// display's origin so the real pointer (XTEST) can drive it.
#pragma once

#include <gtest/gtest.h>
#include <gtkmm/settings.h>
#include <gtkmm/window.h>

#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "core/async/main_loop.h"
#include "core/async/run_until_complete.h"
#include "core/prefs/preferences_provider.h"
#include "core/prefs/preferences_store.h"
#include "core/state/provider_container.h"
#include "db/app_database.h"
#include "db/creation/schema_creation.h"
#include "db/database_provider.h"
#include "design/widgets/theme_runtime.h"
#include "features/home_screen/widgets/home_screen.h"
#include "home_fixture.h"
#include "support/gtk_pump.h"
#include "support/temp_dir.h"
#include "support/xtest_input.h"
#include "ui/gallery/gallery_support.h"

namespace kestrova::home::testing {

namespace fs = std::filesystem;

inline fs::path dataHome() {
    static const fs::path dir = [] {
        const fs::path d = kestrova::testing::processTempDir();
        setenv("XDG_DATA_HOME", d.c_str(), 1);
        return d;
    }();
    return dir;
}

// A database file of the test's own, without what an earlier run left.
inline fs::path freshFile(const std::string& name) {
    const fs::path file = dataHome() / (name + ".sqlite");
    for (const char* suffix : {"", "-wal", "-shm"})
        fs::remove(file.string() + suffix);
    return file;
}

// UI tests on the light theme, skipped without a display, and without XTEST when they drive the
// real pointer.
class HomeUiTest : public ::testing::Test {
  protected:
    explicit HomeUiTest(bool drivesPointer = true) : drivesPointer_(drivesPointer) {}

    void SetUp() override {
        dataHome();
        // Each test starts from the preferences of a new user, as in a process of its own: a
        // rig saves what its screen was left with (the list's scroll, the panes, the columns'
        // widths) and the next test's screen would open that way.
        openPreferencesStore()->clear();
        if (!design::gallery::initGtk()) {
            GTEST_SKIP() << "no display";
        }
        // And under reduced motion, the tests' default, whatever an earlier test turned on.
        Gtk::Settings::get_default()->property_gtk_enable_animations() = false;
        if (drivesPointer_ && !gtk_test::hasXTest()) {
            GTEST_SKIP() << "the display has no XTEST";
        }
        bindMainContext();
        design::ThemeRuntime::instance().apply(design::AppThemeMode::softWhite, false);
    }

  private:
    bool drivesPointer_;
};

// Saves what `window` shows now as a test artefact.
inline void screenshot(Gtk::Window& window, const std::string& name) {
    window.queue_draw();
    gtk_test::pump(150);
    auto shot = design::gallery::drawWindow(window);
    ASSERT_TRUE(shot);
    design::gallery::saveArtifact(shot, name);
}

// One running home screen: its database file, container, window and screen.
class HomeRig {
  public:
    // `editors`: the panes' note editors (the plain stand-in when not given).
    HomeRig(const fs::path& file, int width, int height, bool fill,
            std::function<std::unique_ptr<Gtk::Widget>(std::int64_t)> editors = {},
            std::function<void(HomeHost&)> adjustHost = {},
            std::vector<ProviderOverride> overrides = {}, bool waitForNotes = true)
        : database_(std::make_shared<db::AppDatabase>(file.string())) {
        db::installSchemaCreation(*database_);
        if (fill) {
            fixtures::fillHomeFixture(*database_, {500, 40});
        }
        auto database = database_;
        overrides.push_back(databaseProvider.overrideWith([database](Ref&) { return database; }));
        container_ = std::make_unique<ProviderContainer>(std::move(overrides));
        window_ = std::make_unique<Gtk::Window>();
        window_->set_default_size(width, height);
        window_->move(0, 0);
        HomeHost host;
        host.editorFactory = std::move(editors);
        host.showSnackbar = [this](Gtk::Widget&, HomeSnackbar message) {
            snackbars.push_back(std::move(message));
        };
        host.openSearch = [this] { ++searchesOpened; };
        host.pushRoute = [this](const std::string& route) { routes.push_back(route); };
        if (adjustHost) {
            adjustHost(host);
        }
        screen_ = std::make_unique<HomeScreen>(*container_, host);
        window_->add(*screen_);
        window_->show_all();
        window_->present();
        if (waitForNotes) {
            gtk_test::pumpUntil([this] { return screen_->mainState() != "loading"; }, 15000);
        }
        gtk_test::pump(300);
    }

    ~HomeRig() {
        window_->remove();
        screen_.reset();
        window_.reset();
        gtk_test::pump(100);
        container_.reset();
        runUntilComplete(database_->close());
    }

    bool listFilled() const {
        const auto* data = screen_->list().data();
        return data != nullptr && !data->model.entries.empty();
    }

    HomeScreen& screen() { return *screen_; }
    ProviderContainer& container() { return *container_; }
    db::AppDatabase& database() { return *database_; }
    Gtk::Window& window() { return *window_; }

    std::vector<HomeSnackbar> snackbars;
    int searchesOpened = 0;
    std::vector<std::string> routes;

  private:
    std::shared_ptr<db::AppDatabase> database_;
    std::unique_ptr<ProviderContainer> container_;
    std::unique_ptr<Gtk::Window> window_;
    std::unique_ptr<HomeScreen> screen_;
};

// The centre of list entry `index` in the canvas' coordinates.
inline void pointAtEntry(NoteListView& list, int index) {
    const Gdk::Rectangle r = list.rowRect(index);
    gtk_test::pointerTo(GTK_WIDGET(list.canvas().gobj()), r.get_x() + r.get_width() / 2,
                        r.get_y() + r.get_height() / 2);
}

}  // namespace kestrova::home::testing
