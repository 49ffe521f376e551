#include <gtest/gtest.h>

#include "utils/date_time_input.h"
#include "utils/legal_urls.h"
#include "utils/styled_span.h"
#include "utils/sync_file_size_limits.h"

namespace kestrova::utils {
namespace {

InlineSpanPtr textSpan(std::string text, std::vector<InlineSpanPtr> children = {},
                       bool link = false) {
    auto span = std::make_shared<InlineSpan>();
    span->text = std::move(text);
    span->children = std::move(children);
    span->hasTapRecognizer = link;
    span->styleTag = link ? "link" : "body";
    return span;
}

TEST(StyledSpan, PutsAButtonBehindEveryAddress) {
    const InlineSpanPtr span = textSpan("Mail ana@ex.com or bob@ex.org today");
    const InlineSpanPtr out = embedEmailCopyButtons(span);
    ASSERT_NE(out, span);
    EXPECT_FALSE(out->text.has_value());
    EXPECT_EQ(out->styleTag, "body");
    ASSERT_EQ(out->children.size(), 5u);
    EXPECT_EQ(*out->children[0]->text, "Mail ana@ex.com");
    EXPECT_EQ(out->children[1]->view->address, "ana@ex.com");
    EXPECT_EQ(out->children[1]->view->width, 18);
    EXPECT_EQ(*out->children[2]->text, " or bob@ex.org");
    EXPECT_EQ(out->children[3]->view->address, "bob@ex.org");
    EXPECT_EQ(*out->children[4]->text, " today");
    EXPECT_TRUE(out->children[4]->defersMouseCursor);
    EXPECT_EQ(plainTextOf(*out), "Mail ana@ex.com\xEF\xBF\xBC or bob@ex.org\xEF\xBF\xBC today");
}

TEST(StyledSpan, LinksAndUnchangedTreesStayAsTheyAre) {
    const InlineSpanPtr link = textSpan("ana@ex.com", {}, true);
    EXPECT_EQ(embedEmailCopyButtons(link), link);
    const InlineSpanPtr plain = textSpan("nothing here", {textSpan("still nothing")});
    EXPECT_EQ(embedEmailCopyButtons(plain), plain);

    // A child with an address changes the parent; the unchanged sibling is shared, not copied.
    const InlineSpanPtr sibling = textSpan(" and more");
    const InlineSpanPtr parent = textSpan("Hi ", {textSpan("ana@ex.com"), sibling});
    const InlineSpanPtr out = embedEmailCopyButtons(parent);
    ASSERT_NE(out, parent);
    ASSERT_EQ(out->children.size(), 3u);
    EXPECT_EQ(*out->children[0]->text, "Hi ");
    EXPECT_EQ(out->children[2], sibling);
    EXPECT_EQ(out->children[1]->children[1]->view->address, "ana@ex.com");
    EXPECT_EQ(plainTextOf(*out), "Hi ana@ex.com\xEF\xBF\xBC and more");
    // The link parent's own text keeps no button, but its plain child gets one.
    const InlineSpanPtr linkParent = textSpan("ana@ex.com ", {textSpan("bob@ex.org")}, true);
    EXPECT_EQ(plainTextOf(*embedEmailCopyButtons(linkParent)), "ana@ex.com bob@ex.org\xEF\xBF\xBC");
}

TEST(SyncFileSize, LimitAppliesOnlyToSync) {
    struct Case {
        std::int64_t bytes;
        bool syncOn;
        SyncFileSizeDecision expected;
    };
    using D = SyncFileSizeDecision;
    const Case cases[] = {
        {0, true, D::accept},
        {52'428'799, true, D::accept},
        {52'428'800, true, D::warnThenRefuse},
        {52'428'800, false, D::accept},
        {-1, true, D::warnThenRefuse},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(syncFileSizeDecision(c.bytes, c.syncOn), c.expected) << c.bytes << c.syncOn;
    }
}

TEST(LegalLinks, AddressesAndPromptKey) {
    EXPECT_EQ(KestrovaLegalUrls::terms(), "https://kestrova.app/terms");
    EXPECT_EQ(KestrovaLegalUrls::aiDataProcessing(), "https://kestrova.app/ai-data-processing");
    EXPECT_EQ(KestrovaLegalUrls::gdpr(), "https://kestrova.app/gdpr");
    EXPECT_EQ(&KestrovaLegalUrls::privacy(), &KestrovaLegalUrls::privacy());
    EXPECT_EQ(legalPromptKey("u1", "3", "2"), "u1:3:2");
}

TEST(TypedTime, WholeEntriesOnly) {
    using P = TypedTimeParts;
    struct Case {
        const char* entry;
        std::optional<P> expected;
    };
    const Case cases[] = {
        {"12am", P{12, std::nullopt, "am"}},
        {"7.05", P{7, "05", std::nullopt}},
        {"9", P{9, std::nullopt, std::nullopt}},
        {"930", P{9, "30", std::nullopt}},
        {"09.30", P{9, "30", std::nullopt}},
        {"9:30 am", P{9, "30", "am"}},
        {"9p", P{9, std::nullopt, "p"}},
        {"21:05", P{21, "05", std::nullopt}},
        {"9:3", std::nullopt},
        {"9.30.00", std::nullopt},
        {"9PM", std::nullopt},       // case-sensitive
        {"\xD9\xA9", std::nullopt},  // a digit of another script
        {"", std::nullopt},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(matchTypedTime(c.entry), c.expected) << c.entry;
    }
}

}  // namespace
}  // namespace kestrova::utils
