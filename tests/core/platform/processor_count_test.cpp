#include "core/platform/processor_count.h"

#include <gtest/gtest.h>
#include <sched.h>

#include <thread>

namespace kestrova {
namespace {

// A thread pinned to one processor (as taskset or a container's CPU set pins a program) is told
// one, whatever the machine has.
TEST(UsableProcessorCount, FollowsTheAffinityMaskNotTheMachine) {
    EXPECT_GE(usableProcessorCount(), 1);
    int pinned = 0;
    std::thread probe([&] {
        cpu_set_t one;
        CPU_ZERO(&one);
        cpu_set_t mine;
        CPU_ZERO(&mine);
        ASSERT_EQ(sched_getaffinity(0, sizeof(mine), &mine), 0);
        for (int cpu = 0; cpu < CPU_SETSIZE; ++cpu) {
            if (CPU_ISSET(cpu, &mine)) {
                CPU_SET(cpu, &one);
                break;
            }
        }
        ASSERT_EQ(sched_setaffinity(0, sizeof(one), &one), 0);
        pinned = usableProcessorCount();
    });
    probe.join();
    EXPECT_EQ(pinned, 1);
}

}  // namespace
}  // namespace kestrova
