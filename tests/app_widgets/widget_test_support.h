// Shared set-up of the shell view tests: GTK under the virtual display with a built-in theme,
// and a main-loop pump.
#pragma once

#include <glibmm/main.h>
#include <gtest/gtest.h>

#include <chrono>
#include <functional>

#include "design/widgets/theme_runtime.h"
#include "gallery_support.h"
#include "support/wait_bound.h"

namespace kestrova::app::testing {

class WidgetTest : public ::testing::Test {
  protected:
    void SetUp() override {
        if (!design::gallery::initGtk()) {
            GTEST_SKIP() << "no display";
        }
        design::ThemeRuntime::instance().apply(design::AppThemeMode::softDark, false);
    }
};

// Iterates the main loop until `done` or `timeout`; returns done().
inline bool pumpUntil(const std::function<bool()>& done,
                      std::chrono::milliseconds timeout = std::chrono::seconds(5)) {
    const auto deadline =
        std::chrono::steady_clock::now() + ::kestrova::test_waits::waitBound(timeout);
    while (!done() && std::chrono::steady_clock::now() < deadline) {
        while (Glib::MainContext::get_default()->iteration(false)) {
        }
        g_usleep(1000);
    }
    return done();
}

inline void pumpFor(std::chrono::milliseconds span) {
    pumpUntil([] { return false; }, span);
}

}  // namespace kestrova::app::testing
