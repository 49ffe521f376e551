// The sensitive-notes prompts under the virtual display: a container whose PIN store keeps its
// records in memory and reads a clock the test moves, the prompt windows found by name, and
// real typing through XTEST.
#pragma once

#include <gtest/gtest.h>
#include <gtkmm/container.h>
#include <gtkmm/window.h>

#include <X11/keysym.h>

#include <filesystem>
#include <memory>
#include <optional>
#include <string>

#include "core/async/main_loop.h"
#include "core/async/run_until_complete.h"
#include "core/prefs/preferences_provider.h"
#include "db/app_database.h"
#include "db/creation/schema_creation.h"
#include "db/database_provider.h"
#include "design/widgets/theme_runtime.h"
#include "features/sensitive/providers/sensitive_pin_providers.h"
#include "notes/sensitive/sensitive_providers.h"
#include "services/secure_storage/secret_store.h"
#include "support/gtk_pump.h"
#include "support/temp_dir.h"
#include "support/xtest_input.h"
#include "ui/gallery/gallery_support.h"

namespace kestrova::sensitive::testing {

// The account behind the master password ports. Test and callbacks share one instance, so a value
// changed in mid-test counts from the next call on.
struct FakeAccount {
    std::optional<std::string> savedPassword;
    bool signedIn = false;
    // Three states: true, false and no value. The port passes them on unchanged, so a test can
    // tell "no rows" from "no answer".
    std::optional<bool> cloudRows = false;
    std::string cloudPassword;
    bool syncSetupRaised = false;
    // The next saves fail as a locked keyring's do.
    int refusedSaves = 0;
};

// Builds a provider container on fakes and owns what the prompts need. Secrets, clock and account
// are shared pointers, so the callbacks in the container and the test work on the same objects.
class SensitiveUiTest : public ::testing::Test {
  protected:
    // A skip returns before anything is built and leaves the container, database and window null.
    // TearDown still runs after it and has to cope with that.
    void SetUp() override {
        if (!design::gallery::initGtk()) {
            GTEST_SKIP() << "no display";
        }
        if (!gtk_test::hasXTest()) {
            GTEST_SKIP() << "the display has no XTEST";
        }
        bindMainContext();
        // The theme runtime is shared by all tests in the process, so each one starts from the
        // light theme whatever ran before.
        design::ThemeRuntime::instance().apply(design::AppThemeMode::softWhite, false);
        // Local copies let the callbacks below capture the shared pointers by value, which keeps
        // the objects alive without reaching through the fixture.
        auto secrets = secrets_;
        auto now = now_;
        auto account = account_;
        const auto dir = kestrova::testing::processTempDir() /
                         ::testing::UnitTest::GetInstance()->current_test_info()->name();
        // The folder carries the test's name, so files of an earlier run are cleared before
        // preferences and database open there.
        std::filesystem::remove_all(dir);
        prefs_ = std::make_shared<PreferencesStore>(dir);
        database_ = std::make_shared<db::AppDatabase>((dir / "notes.sqlite").string());
        // The schema creation is installed before the container can hand the database to anyone.
        db::installSchemaCreation(*database_);
        auto database = database_;
        container_ = std::make_unique<ProviderContainer>(std::vector<ProviderOverride>{
            databaseProvider.overrideWith([database](Ref&) { return database; }),
            preferencesStoreProvider.overrideWithValue(prefs_),
            sensitivePinEnvironmentProvider.overrideWith([secrets, now, account](Ref&) {
                SensitivePinEnvironment e;
                e.secrets = secrets;
                e.keyDerivation = std::make_shared<services::KeyDerivationService>();
                e.readEncryptionPassword = [account]() -> Task<std::optional<std::string>> {
                    co_return account->savedPassword;
                };
                // Reads through the pointer at each call, so a time moved by advance() is seen at
                // once; capturing the value would freeze the clock.
                e.clock = [now] { return *now; };
                return e;
            }),
            sensitivePinGateOverride()});
        // A reference into the container's own ports object, so the assignments below take effect
        // for whoever reads that provider.
        MasterPasswordPorts& p = container_->read(sensitivePortsProvider)->masterPassword;
        // The lambda's capture lives in the lambda and not in the coroutine's frame, so the port
        // must not be replaced while one of its tasks is running.
        p.hasPassword = [account]() -> Task<bool> { co_return account->savedPassword.has_value(); };
        p.savePassword = [account](std::string password) -> Task<void> {
            // Counts down one per call and throws before the password is assigned. With 1 the
            // first save fails and keeps the old value, and the second goes through.
            if (account->refusedSaves > 0) {
                --account->refusedSaves;
                throw services::SecretStoreError("secret-error:2",
                                                 "Cannot create an item in a "
                                                 "locked collection");
            }
            account->savedPassword = password;
            co_return;
        };
        p.isSignedIn = [account] { return account->signedIn; };
        p.cloudHoldsRows = [account]() -> Task<std::optional<bool>> {
            co_return account->cloudRows;
        };
        p.opensCloudRows = [account](std::string password) -> Task<bool> {
            co_return password == account->cloudPassword;
        };
        p.raiseSyncSetup = [account] { account->syncSetupRaised = true; };
        // Captures the fixture itself, so the container has to go before the fixture does;
        // TearDown sees to that.
        container_->read(sensitivePortsProvider)->toast = [this](const std::string& text) {
            toasts.push_back(text);
        };
    }
    // The order matters: the window goes while the container still exists, pending events are then
    // handled, and the container follows. The database is closed last, through the fixture's own
    // pointer, when the container no longer holds it.
    void TearDown() override {
        window_.reset();
        gtk_test::pump(100);
        container_.reset();
        if (database_) {
            runUntilComplete(database_->close());
        }
        design::ThemeRuntime::instance().apply(design::AppThemeMode::softWhite, false);
    }

    // Replaces any earlier window, so a reference from a previous call becomes invalid. The caller
    // still has to add content and show it. The size is the default one and decides which prompt
    // form opens.
    Gtk::Window& window(int width, int height) {
        window_ = std::make_unique<Gtk::Window>();
        window_->set_default_size(width, height);
        window_->move(0, 0);
        return *window_;
    }
    // Changes the shared time in place, so 10 adds 10000 ms for every reader of the clock. It
    // fires no timers; a text that follows the clock has to be waited for.
    void advance(int seconds) {
        *now_ = DateTime::fromMillis(now_->epochMillis() + seconds * 1000LL);
    }
    // The container's own store, so misses made here count towards the lock-out the prompts show.
    SensitivePinStore& store() { return *container_->read(sensitivePinStoreProvider); }

    std::shared_ptr<services::MemorySecretStore> secrets_ =
        std::make_shared<services::MemorySecretStore>();
    // Starts at whole milliseconds, the unit advance() rebuilds the time from, so moving the clock
    // loses no fraction.
    std::shared_ptr<DateTime> now_ =
        std::make_shared<DateTime>(DateTime::fromMillis(DateTime::now().epochMillis()));
    std::shared_ptr<FakeAccount> account_ = std::make_shared<FakeAccount>();
    std::shared_ptr<PreferencesStore> prefs_;
    std::shared_ptr<db::AppDatabase> database_;
    std::unique_ptr<ProviderContainer> container_;
    std::unique_ptr<Gtk::Window> window_;
    std::vector<std::string> toasts;
};

// Searches depth first and returns the first match in child order. A null root gives null, so the
// result of openPrompt() can be passed in even when no prompt is open.
inline Gtk::Widget* findNamed(Gtk::Widget* root, const std::string& name) {
    if (root == nullptr) {
        return nullptr;
    }
    if (root->get_name() == name) {
        return root;
    }
    if (auto* container = dynamic_cast<Gtk::Container*>(root)) {
        for (Gtk::Widget* child : container->get_children()) {
            if (auto* found = findNamed(child, name)) {
                return found;
            }
        }
    }
    return nullptr;
}

// The open prompt window, dialog or sheet.
inline Gtk::Window* openPrompt() {
    // The list holds every toplevel of the process, the page's own window and hidden ones
    // included, so both the name and the visibility are checked.
    for (Gtk::Window* w : Gtk::Window::list_toplevels()) {
        const std::string name = w->get_name();
        if (w->get_visible() &&
            (name == "sensitive-modal-dialog" || name == "sensitive-modal-sheet")) {
            return w;
        }
    }
    return nullptr;
}

// Searches afresh in each round, because the prompt may not exist yet or may be replaced by the
// next one. A widget of another type counts as not found. When the time runs out the last round's
// result is returned: null, or a widget that is not mapped yet.
template <typename T>
T* waitForPromptContent(const std::string& name, int ms = 5000) {
    T* found = nullptr;
    gtk_test::pumpUntil(
        [&] {
            found = dynamic_cast<T*>(findNamed(openPrompt(), name));
            return found != nullptr && found->get_mapped();
        },
        ms);
    return found;
}

// A prompt counts as closed once it is hidden or destroyed, since openPrompt() looks at visible
// windows.
inline bool waitPromptClosed(int ms = 5000) {
    return gtk_test::pumpUntil([] { return openPrompt() == nullptr; }, ms);
}

// Types ASCII text with the real keyboard into whatever has the focus (US layout).
inline void typeText(const std::string& text) {
    for (const char c : text) {
        unsigned int sym = 0;
        bool shift = false;
        if (c >= 'A' && c <= 'Z') {
            // The key is named by its lower-case letter and Shift is held with it: 'C' becomes 67
            // - 65 + 97 = 99, which is 'c'.
            sym = static_cast<unsigned int>(c - 'A' + 'a');
            shift = true;
        } else if (c == '-') {
            sym = XK_minus;
        } else if (c == '!') {
            sym = XK_1;
            shift = true;
        } else {
            // For digits and lower-case letters the key symbol equals the ASCII code, '7' being
            // 0x37 in both. Another character that needs Shift takes a branch of its own, as '!'
            // has.
            sym = static_cast<unsigned int>(c);
        }
        if (shift) {
            gtk_test::keyChord({XK_Shift_L, sym});
        } else {
            gtk_test::keyChord({sym});
        }
    }
    // Lets the handlers of the last key run. Results that take longer are polled for by the tests.
    gtk_test::pump(50);
}

// Asks for a redraw and pumps first, so the picture shows the current state and not an earlier
// frame. The assertion needs a void function and ends just this helper when the drawing fails.
inline void screenshot(Gtk::Window& window, const std::string& name) {
    window.queue_draw();
    gtk_test::pump(200);
    auto shot = design::gallery::drawWindow(window);
    ASSERT_TRUE(shot);
    design::gallery::saveArtifact(shot, name);
}

}  // namespace kestrova::sensitive::testing
