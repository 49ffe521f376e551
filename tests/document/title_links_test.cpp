#include <gtest/gtest.h>

#include "document/title_link_utils.h"

namespace kestrova::thought_editor {
namespace {

TEST(TitleLinks, MarkdownAndBareLinksInOrderWithoutOverlap) {
    const auto matches =
        externalLinkMatches("see www.a.org, then [docs](https://b.org/x) and https://b.org/x.");
    ASSERT_EQ(matches.size(), 3u);
    EXPECT_EQ(matches[0], (ExternalLinkTextMatch{"https://www.a.org", 4, 13, "www.a.org"}));
    EXPECT_EQ(matches[1], (ExternalLinkTextMatch{"https://b.org/x", 20, 43, "docs"}));
    EXPECT_EQ(matches[2].text, "https://b.org/x");
    // A bare address inside a markdown link is not counted twice.
    EXPECT_EQ(externalLinkMatches("[https://c.org](https://c.org)").size(), 1u);
    EXPECT_TRUE(externalLinkMatches("   ").empty());
}

TEST(TitleLinks, CleaningAndParsing) {
    EXPECT_EQ(cleanLinkCandidate("(https://x.org/a_(b))).,"), "https://x.org/a_(b)");
    EXPECT_EQ(firstExternalLink("go https://x.org.")->end, 16u);
    EXPECT_EQ(cleanLinkCandidate(" <\"https://x.org\"> "), "https://x.org\"");
    EXPECT_FALSE(parseWebUrl("ftp://x.org"));
    EXPECT_FALSE(parseWebUrl("https://"));
    EXPECT_FALSE(parseWebUrl(std::nullopt));
    EXPECT_EQ(parseWebUrl("WWW.x.org"), "https://WWW.x.org");
    // An image is no markdown link, but its address is still a bare web address.
    EXPECT_EQ(firstExternalLink("![img](https://x.org/i.png)")->start, 7u);
}

}  // namespace
}  // namespace kestrova::thought_editor
