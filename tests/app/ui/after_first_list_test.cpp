// The start work held for the home list's first frame: it runs once, after the frame in which the
// list drew, or by its latest time when the list never draws; work added later runs at once.
#include <gtest/gtest.h>

#include "../../core/async/async_test_support.h"
#include "app/ui/startup_probe.h"

namespace kestrova::app {
namespace {

TEST(AfterFirstList, RunsOnceAfterTheListDrewAndAtOnceAfterwards) {
    AfterFirstList later(std::chrono::seconds(30));
    int runs = 0;
    later.add([&] { ++runs; });
    kestrova::testing::pumpUntil([] { return false; }, std::chrono::milliseconds(30));
    EXPECT_EQ(runs, 0);  // nothing drew yet
    later.listDrawn();
    EXPECT_EQ(runs, 0);  // not inside the frame that drew
    ASSERT_TRUE(kestrova::testing::pumpUntil([&] { return runs == 1; }));
    later.listDrawn();
    int late = 0;
    later.add([&] { ++late; });
    EXPECT_EQ(late, 1);
    kestrova::testing::pumpUntil([] { return false; }, std::chrono::milliseconds(30));
    EXPECT_EQ(runs, 1);
}

TEST(AfterFirstList, ALatestTimeRunsTheWorkWhenTheListNeverDraws) {
    AfterFirstList later(std::chrono::milliseconds(40));
    int runs = 0;
    later.add([&] { ++runs; });
    ASSERT_TRUE(kestrova::testing::pumpUntil([&] { return runs == 1; }));
    later.listDrawn();
    kestrova::testing::pumpUntil([] { return false; }, std::chrono::milliseconds(30));
    EXPECT_EQ(runs, 1);
}

}  // namespace
}  // namespace kestrova::app
