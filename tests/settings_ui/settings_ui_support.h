// The settings screens' test bed: GTK under the virtual display, a container over a real
// preferences store in a temporary folder and an in-memory database, a window of a chosen width
// and a main-loop pump.
#pragma once

#include <glibmm/main.h>
#include <gtest/gtest.h>
#include <gtkmm/window.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <functional>
#include <memory>

#include "../notes/notes_test_support.h"
#include "core/prefs/preferences_provider.h"
#include "core/prefs/preferences_store.h"
#include "db/database_provider.h"
#include "design/widgets/theme_runtime.h"
#include "features/settings_screen/ui/shell/settings_host.h"
#include "gallery_support.h"
#include "support/drain_tasks.h"
#include "support/wait_bound.h"

namespace kestrova::settings::testing {

// Runs the GTK main loop on the calling thread until `done` holds or the bound passes. `done` is
// asked once more after the loop, so work finished in the last pass still counts, and false means
// it timed out. It can be called many times, so it should be cheap and free of side effects.
inline bool pumpUntil(const std::function<bool()>& done,
                      std::chrono::milliseconds timeout = std::chrono::seconds(5)) {
    const auto deadline =
        std::chrono::steady_clock::now() + ::kestrova::test_waits::waitBound(timeout);
    while (!done() && std::chrono::steady_clock::now() < deadline) {
        // A non-blocking iteration returns false once nothing is ready, so this empties the queue
        // without hanging when no event comes.
        while (Glib::MainContext::get_default()->iteration(false)) {
        }
        g_usleep(1000);
    }
    return done();
}

class SettingsUiTest : public ::testing::Test {
  protected:
    void SetUp() override {
        // The skip returns from this function only. A derived SetUp still runs on and must check
        // IsSkipped() before using the members, which stay null.
        if (!design::gallery::initGtk()) {
            GTEST_SKIP() << "no display";
        }
        design::ThemeRuntime::instance().apply(design::AppThemeMode::softDark, false);
        // Process id plus test name keeps test processes running side by side out of each other's
        // folders.
        folder = std::filesystem::temp_directory_path() /
                 ("kestrova-settings-ui-" + std::to_string(::getpid()) + "-" +
                  ::testing::UnitTest::GetInstance()->current_test_info()->name());
        std::filesystem::remove_all(folder);
        store = std::make_shared<PreferencesStore>(folder);
        database = notes::testing::openTestDatabase();
        container = std::make_unique<ProviderContainer>(
            std::vector<ProviderOverride>{preferencesStoreProvider.overrideWithValue(store),
                                          databaseProvider.overrideWithValue(database)});
        host = std::make_shared<SettingsHost>();
        // A plain pointer: the fixture keeps ownership, so the host must not use it after TearDown
        // resets the container.
        host->container = container.get();
        host->pushRoute = [this](const std::string& name) { pushed.push_back(name); };
        host->goRoute = [this](const std::string& name) { went.push_back(name); };
        host->popRoute = [this] { ++pops; };
    }
    // The order matters: widgets go first, then the host they were given, then the container, and
    // the folder last. After a skip the container is null, hence the check.
    void TearDown() override {
        window.reset();
        host.reset();
        if (container) {
            container->dispose();
        }
        // Loads the pages started and never waited for hold their providers until they finish.
        kestrova::testing::drainDetachedTasks();
        container.reset();
        store.reset();
        std::filesystem::remove_all(folder);
    }
    // Shows `widget` alone in a window `width` x `height`.
    void show(Gtk::Widget& widget, int width, int height = 800) {
        window = std::make_unique<Gtk::Window>();
        window->set_default_size(width, height);
        window->add(widget);
        window->show_all();
        // An unallocated GTK widget reports a width of 1, so a larger one means layout has
        // happened.
        pumpUntil([this] { return window->get_realized() && window->get_width() > 1; });
    }
    std::filesystem::path screenshot(const std::string& name) {
        // The condition never holds, so this simply pumps for the whole bound and lets pending
        // redraws finish.
        pumpUntil([] { return false; }, std::chrono::milliseconds(60));
        auto image = design::gallery::drawWindow(*window);
        return image ? design::gallery::saveArtifact(image, name) : std::filesystem::path{};
    }

    std::filesystem::path folder;
    std::shared_ptr<PreferencesStore> store;
    std::shared_ptr<db::AppDatabase> database;
    std::unique_ptr<ProviderContainer> container;
    std::shared_ptr<SettingsHost> host;
    std::unique_ptr<Gtk::Window> window;
    std::vector<std::string> pushed;
    std::vector<std::string> went;
    int pops = 0;
};

}  // namespace kestrova::settings::testing
