// Links that only repeat their e-mail address, and counting lines, as tables.
#include <gtest/gtest.h>

#include "document/text_helpers.h"

namespace kestrova::thought_editor {
namespace {

TEST(TextHelpers, MailtoSelfLinksTable) {
    struct Case {
        std::string text;
        std::string link;
        bool removed;
    };
    const std::vector<Case> cases = {
        {"ana@example.org", "mailto:ANA@Example.org", true},  // letter case only
        {"ana@example.org", " mailto:ana%40example.org ", true},
        {"ana@example.org", "mailto:ana@example.org?subject=hi", false},  // a query part
        {"ana@example.org", "mailto:ana%zz@example.org", false},          // a broken escape
        {"ana@example.org", "mailto:bob@example.org", false},
        {"ana@example.org", "https://example.org", false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.link);
        AttributedText text = AttributedText::fromUtf8("write " + c.text + " today");
        text.addAttribution(Attribution::link(c.link), 6, 6 + c.text.size());
        const auto out = withoutMailtoSelfLinks(text);
        // An empty result stands for "nothing to remove", so a kept link gives no value instead of
        // an unchanged copy. The assert leaves the whole test on a mismatch, and the trace above
        // names the link it stopped at.
        ASSERT_EQ(out.has_value(), c.removed);
        if (out) {
            EXPECT_TRUE(out->spans.empty());
            EXPECT_EQ(out->text, text.text);
        }
    }
    // Text without a link gives no value either.
    EXPECT_FALSE(withoutMailtoSelfLinks(AttributedText::fromUtf8("no address")));
}

}  // namespace
}  // namespace kestrova::thought_editor
