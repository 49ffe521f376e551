#include "db/tables/ai_thought_link.h"

#include <gtest/gtest.h>

#include <map>
#include <string>

namespace kestrova::db {
namespace {

constexpr const char* kUuid = "0f8fad5b-d9cb-469f-a165-70867728950e";

// Maps the local ids 7 and 42 to sync ids; everything else stays.
std::optional<std::string> toSyncId(std::string_view key) {
    // The transparent comparator std::less<> lets find take the string_view directly, without
    // building a std::string for the lookup.
    static const std::map<std::string, std::string, std::less<>> ids = {{"7", kUuid},
                                                                        {"42", "SYNC-42"}};
    const auto it = ids.find(key);
    if (it == ids.end()) {
        return std::nullopt;
    }
    return it->second;
}

struct RewriteCase {
    const char* name;
    std::string input;
    std::string expected;
};

class RewriteCitationsTest : public testing::TestWithParam<RewriteCase> {};

TEST_P(RewriteCitationsTest, RewritesOnlyOutsideInlineCode) {
    EXPECT_EQ(AiThoughtLink::rewriteCitations(GetParam().input, toSyncId), GetParam().expected);
}

// In DoubleBackticksCloseOnlyOnSameRun the span opened by two backticks passes over the single
// backtick and ends at the next pair, so the first marker stays and the second is rewritten. Three
// backticks with no matching run protect the rest of the text.
INSTANTIATE_TEST_SUITE_P(
    Cases, RewriteCitationsTest,
    testing::Values(
        RewriteCase{"NoMarker", "plain [7] text `x`", "plain [7] text `x`"},
        RewriteCase{"Citation", "See [thought:7].", std::string("See [thought:") + kUuid + "]."},
        RewriteCase{"LinkKeepsLabel", "[Trip plan](kestrova://thought/42) ok",
                    "[Trip plan](kestrova://thought/SYNC-42) ok"},
        RewriteCase{"InsideBackticksStays", "`[thought:7]` and [thought:42]",
                    "`[thought:7]` and [thought:SYNC-42]"},
        RewriteCase{"DoubleBackticksCloseOnlyOnSameRun", "``a ` [thought:7] `` [thought:7]",
                    std::string("``a ` [thought:7] `` [thought:") + kUuid + "]"},
        RewriteCase{"UnclosedSpanRunsToEnd", "[thought:42] ``` [thought:42]",
                    "[thought:SYNC-42] ``` [thought:42]"},
        RewriteCase{"UnknownKeyStays", "[thought:8] [x](kestrova://thought/8)",
                    "[thought:8] [x](kestrova://thought/8)"},
        RewriteCase{"NotAKeyStays", "[thought:abc] [thought:7x]", "[thought:abc] [thought:7x]"},
        RewriteCase{"UuidKeyNotResolvedStays", std::string("[thought:") + kUuid + "]",
                    std::string("[thought:") + kUuid + "]"}),
    [](const testing::TestParamInfo<RewriteCase>& info) { return std::string(info.param.name); });

TEST(AiThoughtLinkTest, UuidKeysOfEitherCaseAreResolved) {
    const std::string upper = "0F8FAD5B-D9CB-469F-A165-70867728950E";
    // The comparison is exact, so the upper-case key has to arrive unchanged; a lowercased one
    // would give nullopt and leave both citations as they were.
    const auto toLocal = [&](std::string_view key) -> std::optional<std::string> {
        return key == upper ? std::optional<std::string>("7") : std::nullopt;
    };
    EXPECT_EQ(AiThoughtLink::rewriteCitations(
                  "[thought:" + upper + "] [n](kestrova://thought/" + upper + ")", toLocal),
              "[thought:7] [n](kestrova://thought/7)");
}

TEST(AiThoughtLinkTest, KeysInSkipsCodeDuplicatesAndIdsBelowOne) {
    // Key 5 occurs as a link and again as a marker but is listed once, at its first position. 0
    // falls below one and 9 sits in inline code, which leaves 5, the UUID and 12 in text order.
    const auto keys =
        AiThoughtLink::thoughtKeysIn(std::string("[a](kestrova://thought/5) [thought:") + kUuid +
                                     "] [thought:5] [thought:0] `[thought:9]` [thought:12]");
    EXPECT_EQ(keys, (std::vector<std::string>{"5", kUuid, "12"}));
    EXPECT_TRUE(AiThoughtLink::thoughtKeysIn("no citations [9]").empty());
}

TEST(AiThoughtLinkTest, LocalKeyIsAnInteger) {
    EXPECT_TRUE(isLocalThoughtKey("42"));
    // This looks at the form of the key, not its range: a negative number passes, although
    // thoughtKeysIn drops the key 0.
    EXPECT_TRUE(isLocalThoughtKey("-3"));
    EXPECT_FALSE(isLocalThoughtKey(kUuid));
    EXPECT_FALSE(isLocalThoughtKey(""));
    EXPECT_FALSE(isLocalThoughtKey("99999999999999999999"));  // beyond 64 bits
    EXPECT_EQ(AiThoughtLink::thoughtUri("12"), "kestrova://thought/12");
}

}  // namespace
}  // namespace kestrova::db
