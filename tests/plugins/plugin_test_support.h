// Helpers for tests of the plug-ins: a display when there is one, running the main loop until
// an answer arrives, and capturing what a callback was given.
#pragma once

#include <glib/gstdio.h>
#include <gtest/gtest.h>
#include <gtk/gtk.h>

#include <chrono>
#include <functional>
#include <optional>
#include <string>
#include <thread>

namespace kestrova::platform::test {

inline bool haveDisplay() {
    static const bool ok = gtk_init_check(nullptr, nullptr);
    return ok;
}

#define KESTROVA_REQUIRE_DISPLAY()                  \
    if (!::kestrova::platform::test::haveDisplay()) \
    GTEST_SKIP() << "needs a display"

// Whether this process owns the CLIPBOARD selection on the display. The owner of another
// process shows up as no window, or as a foreign one once events have named it.
inline bool ownsClipboard() {
    GdkWindow* owner = gdk_selection_owner_get(GDK_SELECTION_CLIPBOARD);
    return owner && gdk_window_get_window_type(owner) != GDK_WINDOW_FOREIGN;
}

// Runs the default main context until `done` holds or `timeout` passes; true when it held.
inline bool runUntil(const std::function<bool()>& done,
                     std::chrono::milliseconds timeout = std::chrono::seconds(10)) {
    const auto deadline = std::chrono::steady_clock::now() + timeout;
    while (!done()) {
        if (std::chrono::steady_clock::now() > deadline)
            return false;
        if (!g_main_context_iteration(nullptr, FALSE)) {
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
    }
    return true;
}

// Runs the main loop for a while, dispatching whatever arrives.
inline void pump(std::chrono::milliseconds duration) {
    runUntil([] { return false; }, duration);
}

// Captures the one value a callback receives.
template <class T>
struct Captured {
    std::optional<T> value;
    int calls = 0;

    std::function<void(T)> callback() {
        return [this](T v) {
            value.emplace(std::move(v));
            ++calls;
        };
    }
    bool arrived() const { return value.has_value(); }
    // Waits for the value on the main loop; fails the test when it does not come.
    T& wait(std::chrono::milliseconds timeout = std::chrono::seconds(10)) {
        EXPECT_TRUE(runUntil([this] { return arrived(); }, timeout)) << "no answer arrived";
        if (!value)
            throw std::runtime_error("no answer arrived");
        return *value;
    }
};

// A directory removed with its files when the test ends.
class TempDir {
  public:
    TempDir() {
        gchar* made = g_dir_make_tmp("kestrova-plugin-XXXXXX", nullptr);
        path_ = made ? made : "";
        g_free(made);
    }
    ~TempDir() {
        if (GDir* dir = g_dir_open(path_.c_str(), 0, nullptr)) {
            while (const gchar* name = g_dir_read_name(dir)) {
                g_remove((path_ + "/" + name).c_str());
            }
            g_dir_close(dir);
        }
        g_rmdir(path_.c_str());
    }
    const std::string& path() const { return path_; }
    std::string file(const std::string& name) const { return path_ + "/" + name; }

  private:
    std::string path_;
};

}  // namespace kestrova::platform::test
