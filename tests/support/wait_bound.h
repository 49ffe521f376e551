// How long a test waits for a condition at most. A sanitizer build runs several times slower, so
// the suite's session scales every bound by KESTROVA_TEST_WAIT_SCALE (scripts/test-session sets
// it for such a build). Only bounds on conditions that must come true are scaled: a wait for
// something that must not happen keeps its span, so the suite does not slow down for it.
#pragma once

#include <chrono>
#include <cstdlib>

namespace kestrova::test_waits {

inline int waitScale() {
    static const int scale = [] {
        const char* text = std::getenv("KESTROVA_TEST_WAIT_SCALE");
        const int value = text != nullptr ? std::atoi(text) : 1;
        return value < 1 ? 1 : (value > 20 ? 20 : value);
    }();
    return scale;
}

template <typename Duration>
Duration waitBound(Duration limit) {
    return limit * waitScale();
}

}  // namespace kestrova::test_waits
