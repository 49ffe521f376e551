/*
 * Checks three small helpers against fixed tables and values: the sync size decision, the legal
 * links with their prompt key, and the parsing of typed times.
 */
#include <gtest/gtest.h>

#include "utils/date_time_input.h"
#include "utils/legal_urls.h"
#include "utils/sync_file_size_limits.h"

namespace kestrova::utils {
namespace {

// 52'428'800 is 50 * 1024 * 1024, and the limit itself is already refused: one byte less is
// accepted. A negative size is refused when sync is on.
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
    // Comparing addresses, not text, requires both calls to return a reference to the same string
    // object.
    EXPECT_EQ(&KestrovaLegalUrls::privacy(), &KestrovaLegalUrls::privacy());
    EXPECT_EQ(legalPromptKey("u1", "3", "2"), "u1:3:2");
}

// The hour becomes a number, so "09.30" gives 9, while the minutes stay text and "05" keeps its
// zero. Without a separator the last two digits are the minutes: "930" is 9 and "30". One minute
// digit, as in "9:3", rejects the entry. "12am" keeps hour 12, as no conversion to a 24-hour clock
// happens here.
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
