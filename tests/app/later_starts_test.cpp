// A later start's arguments as the running instance reads them, and their wait for the
// application while it is still starting.
#include "app/startup/later_starts.h"

#include <gtest/gtest.h>

namespace kestrova::app {
namespace {

TEST(LaterStarts, TheCaptureFlagAndTheAppLinksAreWhatCounts) {
    struct Case {
        std::vector<std::string> arguments;
        bool capture;
        std::vector<std::string> links;
    };
    const std::vector<Case> cases = {
        {{}, false, {}},
        {{"--capture"}, true, {}},
        {{"--capture=no", "notes.txt"}, false, {}},
        {{"kestrova://cloud-auth?code=1", "--capture"}, true, {"kestrova://cloud-auth?code=1"}},
        // Only the account routes and notes may be reached by a link; other addresses are left
        // alone.
        {{"kestrova://thought/3", "https://example.org", "KESTROVA://reset-password#/x?t=1",
          "kestrova://settings"},
         false,
         {"kestrova://thought/3", "KESTROVA://reset-password#/x?t=1"}},
    };
    for (const Case& c : cases) {
        const LaterStart start = readLaterStart(c.arguments);
        EXPECT_EQ(start.capture, c.capture) << ::testing::PrintToString(c.arguments);
        EXPECT_EQ(start.links, c.links) << ::testing::PrintToString(c.arguments);
    }
}

TEST(LaterStarts, ThoseBeforeTheApplicationWaitForItsHandlerInOrder) {
    receiveLaterStart({"--capture"});
    receiveLaterStart({"kestrova://cloud-auth?a=1"});
    std::vector<LaterStart> heard;
    setLaterStartHandler([&](const LaterStart& start) { heard.push_back(start); });
    ASSERT_EQ(heard.size(), 2u);
    EXPECT_TRUE(heard[0].capture);
    EXPECT_EQ(heard[1].links, std::vector<std::string>{"kestrova://cloud-auth?a=1"});
    receiveLaterStart({});  // a bare start still reaches the handler (it brought the window up)
    EXPECT_EQ(heard.size(), 3u);
    setLaterStartHandler({});
    receiveLaterStart({"--capture"});
    EXPECT_EQ(heard.size(), 3u);  // waits for the next handler
    std::vector<LaterStart> next;
    setLaterStartHandler([&](const LaterStart& start) { next.push_back(start); });
    EXPECT_EQ(next.size(), 1u);
    setLaterStartHandler({});
}

}  // namespace
}  // namespace kestrova::app
