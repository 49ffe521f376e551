// The task checkbox's local state across writes, holds and quick repeated ticks.
#include "features/home_screen/logic/optimistic_done.h"

#include <gtest/gtest.h>

namespace kestrova::home {
namespace {

TEST(OptimisticDone, TheLatestToggleDecides) {
    OptimisticDone state;
    const int first = state.begin(1, false);
    EXPECT_EQ(state.value(1), true);  // ticked at once
    const int second = state.begin(1, false);
    EXPECT_EQ(state.value(1), false);  // the second tick undoes the shown one
    // The first write's completion neither drops the value nor starts a hold.
    EXPECT_FALSE(state.succeeded(1, first));
    EXPECT_FALSE(state.failed(1, first));
    EXPECT_EQ(state.value(1), false);
    EXPECT_TRUE(state.succeeded(1, second));
    EXPECT_FALSE(state.expire(1, first));
    EXPECT_TRUE(state.expire(1, second));
    EXPECT_FALSE(state.value(1).has_value());

    const int third = state.begin(2, false);
    EXPECT_TRUE(state.failed(2, third));  // back to the stored state, and the row shakes
    EXPECT_FALSE(state.value(2).has_value());

    state.begin(3, false);
    EXPECT_FALSE(state.confirm(3, false));  // the store has not caught up yet
    EXPECT_TRUE(state.confirm(3, true));
    EXPECT_FALSE(state.value(3).has_value());
}

}  // namespace
}  // namespace kestrova::home
