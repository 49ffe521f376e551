// The launcher's arguments: only "--capture" means something; anything else is left alone.
#include <gtest/gtest.h>

#include "app/launch_options.h"

namespace kestrova::app {
namespace {

TEST(LaunchOptions, CaptureIsReadAndOtherArgumentsIgnored) {
    const char* capture[] = {"--capture", nullptr};
    EXPECT_TRUE(parseLaunchOptions(1, capture).capture);
    const char* others[] = {"--verbose", "notes.txt", "--capture=no", nullptr};
    EXPECT_FALSE(parseLaunchOptions(3, others).capture);
    const char* mixed[] = {"--verbose", "--capture", nullptr};
    EXPECT_TRUE(parseLaunchOptions(2, mixed).capture);
    EXPECT_FALSE(parseLaunchOptions(0, nullptr).capture);
}

}  // namespace
}  // namespace kestrova::app
