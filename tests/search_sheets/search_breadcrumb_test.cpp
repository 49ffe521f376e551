/*
 * Checks the folder path of a search result in three steps: finding the folders up to the root,
 * shortening them to a width, and picking a colour that can be read. The tests use plain values
 * and a made-up text measure, so no window or font is involved. The contrast helper works out the
 * WCAG ratio on its own, so the colour under test is not judged by the code that chose it.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>

#include "features/search/sheets/logic/search_breadcrumb.h"

namespace kestrova::search {
namespace {

db::River folder(std::int64_t id, std::string name, std::optional<std::int64_t> parent) {
    db::River r;
    r.id = id;
    r.name = std::move(name);
    r.parentRiverId = parent;
    return r;
}

std::vector<std::string> names(const std::vector<db::River>& path) {
    std::vector<std::string> out;
    for (const auto& r : path) {
        out.push_back(r.name);
    }
    return out;
}

TEST(SearchBreadcrumb, PathRunsFromTheRootAndStopsAtGapsAndCycles) {
    // Folder 4 names a parent that is not in the map, and folders 5 and 6 are each other's parent.
    std::map<std::int64_t, db::River> folders{{1, folder(1, "Work", std::nullopt)},
                                              {2, folder(2, "Plans", 1)},
                                              {3, folder(3, "Q3", 2)},
                                              {4, folder(4, "Orphan", 99)},
                                              {5, folder(5, "Loop A", 6)},
                                              {6, folder(6, "Loop B", 5)}};
    EXPECT_EQ(names(riverPathFor(3, folders)), (std::vector<std::string>{"Work", "Plans", "Q3"}));
    EXPECT_EQ(names(riverPathFor(4, folders)), std::vector<std::string>{"Orphan"});
    // The walk goes from 5 to 6 and stops when it would reach 5 again. Turned round to start at
    // the top, this gives Loop B before Loop A.
    EXPECT_EQ(names(riverPathFor(5, folders)), (std::vector<std::string>{"Loop B", "Loop A"}));
    EXPECT_TRUE(riverPathFor(std::nullopt, folders).empty());
    // An unknown starting folder gives no path at all, while an unknown parent still leaves the
    // child.
    EXPECT_TRUE(riverPathFor(42, folders).empty());
}

std::string shown(const std::vector<BreadcrumbSegment>& segments) {
    std::string out;
    for (const auto& s : segments) {
        out += (out.empty() ? "" : ">") + s.text;
    }
    return out;
}

TEST(SearchBreadcrumb, ALongPathDropsMiddleFoldersFromTheEnd) {
    // Every name 10 wide, the ellipsis 4, every gap 5.
    const auto measure = [](const BreadcrumbSegment& s) { return s.isEllipsis ? 4.0 : 10.0; };
    const std::vector<std::string> path{"A", "B", "C", "D", "E"};
    // All five names need 5 * 10 + 4 * 5 = 70, which fits exactly. At 69, D gives way to the
    // ellipsis for 40 + 4 + 20 = 64. That is over 60, so C goes too, for 49, and at 45 B goes, for
    // 34. Width 10 is still too small, but the first and last names stay.
    const struct {
        double width;
        const char* expected;
    } cases[] = {
        {70, "A>B>C>D>E"}, {69, "A>B>C>...>E"}, {60, "A>B>...>E"},
        {45, "A>...>E"},   {10, "A>...>E"},     {0, "A>B>C>D>E"},  // unknown width: all
    };
    for (const auto& c : cases) {
        EXPECT_EQ(shown(fitBreadcrumbSegments(path, c.width, 5, measure)), c.expected) << c.width;
    }
    // Two folders that do not fit still name both, with the ellipsis between them.
    EXPECT_EQ(shown(fitBreadcrumbSegments({"A", "B"}, 10, 5, measure)), "A>...>B");
    // A lone name stays whole however narrow the space is, and it is the current folder.
    const auto single = fitBreadcrumbSegments({"Only"}, 1, 5, measure);
    ASSERT_EQ(single.size(), 1u);
    EXPECT_TRUE(single[0].isCurrent);
}

// The lighter colour is always divided by the darker, so argument order does not matter. Equal
// colours give 1, and black on white gives 1.05 / 0.05 = 21. Alpha is not read, so colours must be
// blended first.
double contrast(design::Argb a, design::Argb b) {
    const auto l = [](design::Argb c) {
        const auto ch = [](int v) {
            const double s = v / 255.0;
            return s <= 0.03928 ? s / 12.92 : std::pow((s + 0.055) / 1.055, 2.4);
        };
        return 0.2126 * ch(design::redOf(c)) + 0.7152 * ch(design::greenOf(c)) +
               0.0722 * ch(design::blueOf(c));
    };
    return (std::max(l(a), l(b)) + 0.05) / (std::min(l(a), l(b)) + 0.05);
}

// A folder's words read on the sheet: pale folder colours on the light sheet and dark ones on
// the dark sheet are moved until the shown words reach 4.5 to 1; a colour that reads is kept.
TEST(SearchBreadcrumb, AFolderColourIsMovedUntilItsWordsReadOnTheSheet) {
    constexpr design::Argb kLight = design::kWhite;
    constexpr design::Argb kDark = 0xFF1D1D1D;
    const struct {
        design::Argb folder;
        design::Argb sheet;
        double opacity;
        bool kept;
    } cases[] = {
        {0xFFE6C98A, kLight, 0.9, false},  // the pale sand of a folder never given a colour
        {0xFF9CC3E6, kLight, 1.0, false},  // pale blue
        {0xFF1A2B5C, kLight, 0.9, true},   // navy reads already
        {0xFF1A2B5C, kDark, 1.0, false},  {0xFFE6C98A, kDark, 0.9, true},
    };
    for (const auto& c : cases) {
        const design::Argb shown = readableBreadcrumbColor(c.folder, c.sheet, c.opacity);
        // The returned colour is still drawn at the given opacity, which pulls it towards the
        // sheet. The ratio is therefore taken after blending, as the unblended colour would score
        // too well.
        EXPECT_GE(
            contrast(design::alphaBlend(design::withOpacity(shown, c.opacity), c.sheet), c.sheet),
            4.5)
            << std::hex << c.folder << " on " << c.sheet;
        EXPECT_EQ(shown == c.folder, c.kept) << std::hex << c.folder << " on " << c.sheet;
    }
}

}  // namespace
}  // namespace kestrova::search
