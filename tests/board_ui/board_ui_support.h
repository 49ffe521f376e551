// A screen of the board or the archive over its own container and a fixture database, shown in a
// real window at the display's origin so the real pointer (XTEST) can drive it.
#pragma once

#include <gtest/gtest.h>
#include <gtkmm/window.h>

#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "core/async/main_loop.h"
#include "core/async/run_until_complete.h"
#include "core/state/provider_container.h"
#include "db/app_database.h"
#include "db/creation/schema_creation.h"
#include "db/database_provider.h"
#include "design/widgets/theme_runtime.h"
#include "notes/providers/repository_providers.h"
#include "support/gtk_pump.h"
#include "support/temp_dir.h"
#include "support/xtest_input.h"
#include "ui/gallery/gallery_support.h"

namespace kestrova::board::testing {

namespace fs = std::filesystem;

inline fs::path dataHome() {
    static const fs::path dir = [] {
        const fs::path d = kestrova::testing::processTempDir();
        setenv("XDG_DATA_HOME", d.c_str(), 1);
        return d;
    }();
    return dir;
}

inline fs::path freshFile(const std::string& name) {
    const fs::path file = dataHome() / (name + ".sqlite");
    for (const char* suffix : {"", "-wal", "-shm"})
        fs::remove(file.string() + suffix);
    return file;
}

template <typename T>
T wait(Task<T> task) {
    return runUntilComplete(std::move(task));
}

// Light theme unless a test switches; skipped without a display or without XTEST.
class BoardUiTest : public ::testing::Test {
  protected:
    void SetUp() override {
        dataHome();
        if (!design::gallery::initGtk()) {
            GTEST_SKIP() << "no display";
        }
        if (!gtk_test::hasXTest()) {
            GTEST_SKIP() << "the display has no XTEST";
        }
        bindMainContext();
        design::ThemeRuntime::instance().apply(design::AppThemeMode::softWhite, false);
    }
    void TearDown() override {
        design::ThemeRuntime::instance().apply(design::AppThemeMode::softWhite, false);
    }
};

// A key held down (or let go) through the X server, as a user holds Shift while clicking.
inline void key(unsigned int keysym, bool down) {
    XTestFakeKeyEvent(gtk_test::xDisplay(), XKeysymToKeycode(gtk_test::xDisplay(), keysym),
                      down ? True : False, CurrentTime);
    XFlush(gtk_test::xDisplay());
    gtk_test::pump(60);
}

inline void screenshot(Gtk::Window& window, const std::string& name) {
    window.queue_draw();
    gtk_test::pump(150);
    auto shot = design::gallery::drawWindow(window);
    ASSERT_TRUE(shot);
    design::gallery::saveArtifact(shot, name);
}

// A database, its container and a window; `fill` writes the fixture through the repositories
// before the screen is made.
class ScreenRig {
  public:
    ScreenRig(const std::string& name, int width, int height,
              std::vector<ProviderOverride> overrides = {})
        : database_(std::make_shared<db::AppDatabase>(freshFile(name).string())) {
        db::installSchemaCreation(*database_);
        auto database = database_;
        overrides.push_back(databaseProvider.overrideWith([database](Ref&) { return database; }));
        container_ = std::make_unique<ProviderContainer>(std::move(overrides));
        window_ = std::make_unique<Gtk::Window>();
        window_->set_default_size(width, height);
        window_->move(0, 0);
    }

    ~ScreenRig() {
        window_->remove();
        screen_.reset();
        window_.reset();
        gtk_test::pump(100);
        container_.reset();
        runUntilComplete(database_->close());
    }

    void show(std::unique_ptr<Gtk::Widget> screen) {
        screen_ = std::move(screen);
        window_->add(*screen_);
        window_->show_all();
        window_->present();
    }

    notes::ThoughtsRepository& notes() {
        return *container_->read(notes::thoughtsRepositoryProvider);
    }
    notes::RiversRepository& rivers() { return *container_->read(notes::riversRepositoryProvider); }
    std::optional<db::Thought> thought(std::int64_t id) { return wait(notes().getThoughtById(id)); }

    ProviderContainer& container() { return *container_; }
    Gtk::Window& window() { return *window_; }

  private:
    std::shared_ptr<db::AppDatabase> database_;
    std::unique_ptr<ProviderContainer> container_;
    std::unique_ptr<Gtk::Window> window_;
    std::unique_ptr<Gtk::Widget> screen_;
};

}  // namespace kestrova::board::testing
