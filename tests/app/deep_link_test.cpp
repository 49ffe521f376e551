/*
 * Checks how links from outside the app become account locations or thought keys, and which ones
 * are refused. Each table pairs a URI with its expected result, where an empty optional means
 * refusal. Links given at start-up are remembered by one call and handed over by another, which
 * empties the store, so each test takes what it put in.
 */
#include <gtest/gtest.h>

#include "app/startup/deep_link.h"

namespace kestrova::app {
namespace {

TEST(DeepLink, OnlyTheAccountRoutesAreReachedWithTheirParameters) {
    struct Case {
        std::string uri;
        std::optional<std::string> location;
    };
    // The scheme matches in any letter case. Parameters may stand in the query, in the fragment or
    // after a route inside the fragment. When both parts have some, they are joined with the query
    // first: type=recovery and token_hash=abc give type=recovery&token_hash=abc.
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
    // Of these three arguments only the link is kept; the flag and the plain word are dropped.
    rememberStartupLinks({"--flag", "kestrova://cloud-auth?error=access_denied", "x"});
    EXPECT_EQ(takeStartupLinks(),
              std::vector<std::string>{"kestrova://cloud-auth?error=access_denied"});
    EXPECT_TRUE(takeStartupLinks().empty());
}

TEST(DeepLink, ANoteLinkGivesItsKeyOnlyWhenItIsAnIdOrASyncId) {
    struct Case {
        std::string uri;
        std::optional<std::string> key;
    };
    // Escapes are decoded before the characters are checked, so %32%31 gives 21, while %2F becomes
    // a slash and is refused. A query or fragment is cut off, and a key of 65 letters is too long.
    const std::vector<Case> cases = {
        {"kestrova://thought/21", "21"},
        {"KESTROVA://Thought/5d1c4a52-7a51-4b53-9a43-0c8f3f1c2b21",
         "5d1c4a52-7a51-4b53-9a43-0c8f3f1c2b21"},
        {"kestrova://thought/21?x=1#y", "21"},
        {"kestrova://thought/%32%31", "21"},
        {"kestrova://thought/", std::nullopt},
        // The key comes from outside: nothing but an id's or a sync id's characters.
        {"kestrova://thought/21%27%20OR%201=1", std::nullopt},
        {"kestrova://thought/..%2F..%2Fetc", std::nullopt},
        {"kestrova://thought/" + std::string(65, 'a'), std::nullopt},
        {"kestrova://cloud-auth?x=1", std::nullopt},
        {"https://thought/21", std::nullopt},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(thoughtLinkKey(c.uri), c.key) << c.uri;
    }
    // A thought link is kept as well, but the one with a space in its key is dropped.
    rememberStartupLinks({"kestrova://thought/21", "kestrova://thought/a b"});
    EXPECT_EQ(takeStartupLinks(), std::vector<std::string>{"kestrova://thought/21"});
}

}  // namespace
}  // namespace kestrova::app
