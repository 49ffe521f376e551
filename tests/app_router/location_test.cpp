/*
 * Checks the lenient integer parser for route parameters and the conversion between location text
 * and its parsed form. Parsing yields a normalised path and decoded query pairs in order, and
 * locationText writes them back in form encoding. Text that cannot be decoded gives no value
 * instead of a partly parsed one.
 */
#include "app/router/location.h"

#include <gtest/gtest.h>

#include <limits>

namespace kestrova {
namespace {

TEST(LenientInt, ParsesWhatRouteParametersAccept) {
    struct Case {
        const char* text;
        std::optional<std::int64_t> value;
    };
    // The limits are tested on both sides because the range is lopsided: the magnitude
    // 9223372036854775808 is accepted with a minus sign, as kMin, and refused without one.
    constexpr auto kMin = std::numeric_limits<std::int64_t>::min();
    constexpr auto kMax = std::numeric_limits<std::int64_t>::max();
    const Case cases[] = {
        {"12", 12},
        {" 12\t\n", 12},
        {"\u00a07\u2003", 7},  // Unicode white space around the digits
        {"+12", 12},
        {"-12", -12},
        {"0012", 12},
        {"0x1F", 31},
        {"0X1f", 31},
        {"-0x10", -16},
        {"9223372036854775807", kMax},
        {"-9223372036854775808", kMin},
        {"0x7fffffffffffffff", kMax},
        {"-0x8000000000000000", kMin},
        {"9223372036854775808", std::nullopt},  // past 64 bits: never wraps
        {"0x8000000000000000", std::nullopt},
        {"0x", std::nullopt},
        {"x10", std::nullopt},
        {"", std::nullopt},
        {"   ", std::nullopt},
        {"-", std::nullopt},
        {"- 5", std::nullopt},
        {"1.5", std::nullopt},
        {"12abc", std::nullopt},
        {"abc", std::nullopt},
        {"1_000", std::nullopt},
        {"0b101", std::nullopt},
        {"\u0663", std::nullopt},  // a digit of another script
    };
    for (const Case& c : cases) {
        EXPECT_EQ(parseLenientInt(c.text), c.value) << '"' << c.text << '"';
    }
}

TEST(Location, ParsesPathAndDecodedQuery) {
    // The query is split before it is decoded, so the %26 in note becomes a literal & and does not
    // start a new parameter. A plus sign decodes to a space, and the fragment is dropped.
    const auto loc = parseLocation("/calendar?focusDate=2024-03-05&note=a+b%26c&empty=&flag#top");
    ASSERT_TRUE(loc);
    EXPECT_EQ(loc->path, "/calendar");
    using Q = std::vector<std::pair<std::string, std::string>>;
    // "empty=" and a bare "flag" both give an empty value, which differs from a missing parameter:
    // queryValue answers nullopt for that.
    EXPECT_EQ(loc->query,
              (Q{{"focusDate", "2024-03-05"}, {"note", "a b&c"}, {"empty", ""}, {"flag", ""}}));
    EXPECT_EQ(loc->queryValue("note"), "a b&c");
    EXPECT_EQ(loc->queryValue("missing"), std::nullopt);
}

TEST(Location, NormalisesPathForms) {
    struct Case {
        const char* text;
        const char* path;
    };
    // Scheme and host are dropped, a missing leading slash is added, and a trailing slash is
    // removed except from the root.
    const Case cases[] = {
        {"/", "/"},
        {"/settings/", "/settings"},
        {"settings", "/settings"},
        {"?x=1", "/"},
        {"kestrova://app/edit-thought/3?x=1", "/edit-thought/3"},
        {"https://host", "/"},
        {"/a%20b", "/a%20b"},  // kept as written; parameters are decoded when matched
    };
    for (const Case& c : cases) {
        const auto loc = parseLocation(c.text);
        ASSERT_TRUE(loc) << c.text;
        EXPECT_EQ(loc->path, c.path) << c.text;
    }
}

TEST(Location, RejectsTextThatIsNoLocation) {
    // Escapes must be complete hex pairs, and the decoded query bytes must be valid UTF-8: E0 A4
    // is a cut-off three-byte sequence, and FF never occurs in UTF-8.
    for (const char* text : {"", "/a%zz", "/%", "/?q=%E0%A4", "/?%ff=1"}) {
        EXPECT_FALSE(parseLocation(text)) << text;
    }
}

TEST(Location, RepeatedParameterKeepsFirstPlaceAndLastValue) {
    const auto loc = parseLocation("/?a=1&b=2&a=3");
    ASSERT_TRUE(loc);
    EXPECT_EQ(locationText(*loc), "/?a=3&b=2");
}

TEST(Location, TextRoundTripsThroughFormEncoding) {
    // The é becomes its two UTF-8 bytes, C3 A9, and the empty value keeps its equals sign.
    ParsedLocation loc{"/settings", {{"tab", "a b/c?&=é"}, {"k", ""}}};
    const std::string text = locationText(loc);
    EXPECT_EQ(text, "/settings?tab=a+b%2Fc%3F%26%3D%C3%A9&k=");
    const auto back = parseLocation(text);
    ASSERT_TRUE(back);
    EXPECT_EQ(back->query, loc.query);
    EXPECT_EQ(locationText(ParsedLocation{"/todos", {}}), "/todos");
}

}  // namespace
}  // namespace kestrova
