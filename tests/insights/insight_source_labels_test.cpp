// What a source row and the insights texts show, as tables.
#include "features/insights/logic/insight_source_labels.h"

#include <gtest/gtest.h>

namespace kestrova::insights {
namespace {

// A bare row: no citation number, no quick-absorbed flag and no absorbed time. The fixed creation
// date matters to the grouping test, where it decides the place of a row without an absorbed time.
db::Thought sourceRow(std::int64_t id) {
    db::Thought t;
    t.id = id;
    t.createdAt = DateTime::localFrom(2024, 1, 1);
    return t;
}

// Each candidate is trimmed, and one that is blank afterwards gives way to the next, so a title of
// three spaces yields "Preview". Trimming comes before counting: 80 letters between spaces stay
// whole, while 81 letters become 80 and an ellipsis. In the emoji case 78 + 2 units reach 80, so
// only the x is cut and the emoji is not split.
TEST(InsightSourceLabels, TitleFallsBackFromTitleToPreviewToPlainText) {
    const std::string eighty(80, 'a');
    struct Case {
        std::optional<std::string> title, preview;
        std::string plain, expected;
    } cases[] = {
        {"  Title  ", "preview", "plain", "Title"},
        {"   ", "  Preview ", "plain", "Preview"},
        {std::nullopt, std::nullopt, "  " + eighty + "  ", eighty},
        {std::nullopt, std::nullopt, eighty + "b", eighty + "\u2026"},
        // Counted in UTF-16 units: 78 letters and one emoji (two units) fill the 80.
        {std::nullopt, std::nullopt, std::string(78, 'a') + "\U0001F600x",
         std::string(78, 'a') + "\U0001F600\u2026"},
        {std::nullopt, "", " \n ", "Untitled source"},
    };
    for (const auto& c : cases) {
        auto row = sourceRow(1);
        row.title = c.title;
        row.preview = c.preview;
        row.bodyPlaintext = c.plain;
        EXPECT_EQ(sourceTitle(row), c.expected) << c.plain;
    }
}

TEST(InsightSourceLabels, MarkerFolderAndAbsorbedDates) {
    auto cited = sourceRow(1);
    cited.sourceCitationNumber = 3;
    EXPECT_EQ(sourceMarker(cited), "[3]");
    // The copy still has citation number 3, so the bullet shows that the quick-absorbed flag
    // outweighs the number.
    auto quick = cited;
    quick.sourceQuickAbsorbed = true;  // numbered but never imported: still background
    EXPECT_EQ(sourceMarker(quick), "\u2022");

    db::River live;
    live.id = 7;
    live.name = "Work";
    std::map<std::int64_t, db::River> folders{{7, live}};
    auto inFolder = sourceRow(2);
    inFolder.riverId = 7;
    EXPECT_EQ(sourceFolderLabel(inFolder, folders), "Work");
    inFolder.riverId = 8;  // deleted folders are not among the live ones
    EXPECT_EQ(sourceFolderLabel(inFolder, folders), "Home");
    // A row with no folder at all gets the same label as one whose folder is not in the map.
    EXPECT_EQ(sourceFolderLabel(sourceRow(3), folders), "Home");

    // The section label leaves the year out when it equals the year of now: 5 March 2025 gives
    // "Mar 5", 31 December 2023 keeps its year. The ingest label is given no now and writes the
    // year even for the same date.
    const DateTime now = DateTime::localFrom(2025, 6, 1, 12);
    const DateTime thisYear = DateTime::localFrom(2025, 3, 5, 9);
    const DateTime earlier = DateTime::localFrom(2023, 12, 31, 23);
    EXPECT_EQ(sectionAbsorbedLabel(thisYear, now), "Mar 5");
    EXPECT_EQ(sectionAbsorbedLabel(earlier, now), "Dec 31, 2023");
    EXPECT_EQ(sectionAbsorbedLabel(std::nullopt, now), "absorbed");
    EXPECT_EQ(ingestAbsorbedLabel(thisYear), "absorbed Mar 5, 2025");
    EXPECT_EQ(ingestAbsorbedLabel(std::nullopt), "absorbed");
}

TEST(InsightSourceLabels, GroupsCitedByNumberAndBackgroundByAbsorbedTime) {
    auto three = sourceRow(1);
    three.sourceCitationNumber = 3;
    auto one = sourceRow(2);
    one.sourceCitationNumber = 1;
    auto late = sourceRow(3);
    late.sourceQuickAbsorbed = true;
    late.absorbedAt = DateTime::localFrom(2024, 5, 1);
    auto neverAbsorbed = sourceRow(4);  // falls back to its creation, 1 January
    auto early = sourceRow(5);
    early.absorbedAt = DateTime::localFrom(2024, 2, 1);
    // The rows go in unsorted, so the result shows real ordering. Cited: number 1 (id 2), then
    // number 3 (id 1). Background: 1 January (id 4), 1 February (id 5), 1 May (id 3). Row 5 has
    // neither a number nor the quick flag and still counts as background.
    const auto groups = groupSources({three, late, one, neverAbsorbed, early});
    auto ids = [](const std::vector<db::Thought>& rows) {
        std::vector<std::int64_t> out;
        for (const auto& r : rows) {
            out.push_back(r.id);
        }
        return out;
    };
    EXPECT_EQ(ids(groups.cited), (std::vector<std::int64_t>{2, 1}));
    EXPECT_EQ(ids(groups.background), (std::vector<std::int64_t>{4, 5, 3}));
}

TEST(InsightSourceLabels, SummaryChipCountAndTitleTexts) {
    std::vector<db::Thought> sources{sourceRow(1), sourceRow(2), sourceRow(3)};
    EXPECT_EQ(processingSummary(sources).text(), "0/3 processed");
    EXPECT_FALSE(processingSummary(sources).complete());
    // Setting ingestedAt alone moves the count from 0/3 to 3/3; no absorbed time or citation
    // number is involved.
    for (auto& s : sources) {
        s.ingestedAt = DateTime::localFrom(2025, 1, 1);
    }
    EXPECT_EQ(processingSummary(sources).text(), "3/3 processed");
    EXPECT_TRUE(processingSummary(sources).complete());
    EXPECT_FALSE(processingSummary({}).complete());  // 0/0 is not "all processed"

    EXPECT_EQ(sourceChipText(std::string("  Plan  ")), "Source of: Plan");
    // A blank title and a missing one must read the same, so neither leaves the chip with an empty
    // name.
    EXPECT_EQ(sourceChipText(std::string(" ")), "Source of: Untitled insight");
    EXPECT_EQ(sourceChipText(std::nullopt), "Source of: Untitled insight");
    EXPECT_EQ(twinEditorTitle(std::nullopt), "Ingest source");
    EXPECT_EQ(twinEditorTitle(4), "Ingest source \u00b7 [4]");
}

}  // namespace
}  // namespace kestrova::insights
