#include <gtest/gtest.h>

#include "app/startup/deep_link.h"

namespace kestrova::app {
namespace {

TEST(DeepLink, OnlyTheAccountRoutesAreReachedWithTheirParameters) {
    struct Case {
        std::string uri;
        std::optional<std::string> location;
    };
    const std::vector<Case> cases = {
        {"kestrova://cloud-auth?error=access_denied", "/cloud-auth?error=access_denied"},
        {"KESTROVA://cloud-auth/#error=access_denied&error_code=otp_expired",
         "/cloud-auth?error=access_denied&error_code=otp_expired"},
        {"kestrova://reset-password#/reset-password?token_hash=abc&type=recovery",
         "/reset-password?token_hash=abc&type=recovery"},
        {"kestrova://reset-password?type=recovery#token_hash=abc",
         "/reset-password?type=recovery&token_hash=abc"},
        {"kestrova://reset-password#/reset-password", "/reset-password"},
        {"kestrova://data-management", std::nullopt},  // nothing else opens from outside
        {"kestrova://settings?x=1", std::nullopt},
        {"https://cloud-auth?x=1", std::nullopt},
        {"kestrova://cloud-auth?x=a b", std::nullopt},
        {"--verbose", std::nullopt},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(deepLinkLocation(c.uri), c.location) << c.uri;
    }
    rememberStartupLinks({"--flag", "kestrova://cloud-auth?error=access_denied", "x"});
    EXPECT_EQ(takeStartupLinks(),
              std::vector<std::string>{"kestrova://cloud-auth?error=access_denied"});
    EXPECT_TRUE(takeStartupLinks().empty());
}

}  // namespace
}  // namespace kestrova::app
