// Helpers for the database tests: a private temporary folder, driving the main loop for a while,
// and collecting what a watched query emits.
#pragma once

#include <glib.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <string>
#include <thread>
#include <vector>

#include "core/async/main_loop.h"
#include "core/async/run_until_complete.h"
#include "core/async/stream.h"

namespace kestrova::db::testing {

class TempDir {
  public:
    TempDir() {
        std::string pattern =
            (std::filesystem::temp_directory_path() / "kestrova-db-XXXXXX").string();
        if (mkdtemp(pattern.data()) == nullptr) {
            throw std::runtime_error("mkdtemp failed");
        }
        path_ = pattern;
    }
    ~TempDir() {
        std::error_code ec;
        std::filesystem::remove_all(path_, ec);
    }
    TempDir(const TempDir&) = delete;
    TempDir& operator=(const TempDir&) = delete;
    const std::filesystem::path& path() const noexcept { return path_; }
    std::filesystem::path operator/(const std::string& name) const { return path_ / name; }

  private:
    std::filesystem::path path_;
};

// Runs the main loop until `done()` holds (false after `limit`), or for `limit` when done is
// empty.
inline bool pumpUntil(const std::function<bool()>& done,
                      std::chrono::milliseconds limit = std::chrono::seconds(5)) {
    const MainContextOwnership owner;
    const auto deadline = std::chrono::steady_clock::now() + limit;
    while (!done || !done()) {
        if (std::chrono::steady_clock::now() > deadline) {
            return !done;
        }
        if (g_main_context_iteration(mainContext(), FALSE) == FALSE) {
            std::this_thread::sleep_for(std::chrono::microseconds(200));
        }
    }
    return true;
}

inline void pumpFor(std::chrono::milliseconds duration) {
    pumpUntil({}, duration);
}

// Everything a stream delivers while the collector lives.
template <typename T>
class Collected {
  public:
    explicit Collected(const Stream<T>& stream)
        : subscription_(stream.listen([this](T value) { values.push_back(std::move(value)); },
                                      [this](std::exception_ptr) { ++errors; },
                                      [this] { done = true; })) {}

    std::vector<T> values;
    int errors = 0;
    bool done = false;

    bool waitForCount(std::size_t n) {
        return pumpUntil([&] { return values.size() >= n; });
    }

  private:
    StreamSubscription subscription_;
};

}  // namespace kestrova::db::testing
