// Which link addresses open without asking, and the chip's texts.
#include <gtest/gtest.h>

#include "features/markdown_field/logic/link_chip_rules.h"

namespace kestrova::home {
namespace {

TEST(LinkChipRules, OnlyWebAndMailOpenWithoutAsking) {
    struct Case {
        const char* address;
        LinkOpenAction action;
    };
    for (const auto& c : std::vector<Case>{{"  ", LinkOpenAction::nothing},
                                           {" https://example.org/a?b=1 ", LinkOpenAction::openNow},
                                           {"HTTP://example.org", LinkOpenAction::openNow},
                                           {"mailto:me@example.org", LinkOpenAction::openNow},
                                           {"http:///no-host", LinkOpenAction::askFirst},
                                           {"file:///etc/passwd", LinkOpenAction::askFirst},
                                           {"javascript:alert(1)", LinkOpenAction::askFirst},
                                           {"example.org/page", LinkOpenAction::askFirst},
                                           {"http://exa mple.org", LinkOpenAction::unableToOpen}}) {
        // The address is printed on failure, because all rows share this one check.
        EXPECT_EQ(linkOpenAction(c.address), c.action) << c.address;
    }
}

TEST(LinkChipRules, Texts) {
    // An address of blanks only counts as no address.
    EXPECT_EQ(linkChipTooltip("  "), "Add a link");
    EXPECT_EQ(linkChipTooltip(" a.org "), "a.org");
    const std::string thirty(30, 'a');
    EXPECT_EQ(linkPreviewLabel(thirty), thirty);
    // The limit is 30 characters before the dots: 30 stay whole, while 31 become the first 30 plus
    // "...", 33 in all.
    EXPECT_EQ(linkPreviewLabel(thirty + "b"), thirty + "...");
}

}  // namespace
}  // namespace kestrova::home
