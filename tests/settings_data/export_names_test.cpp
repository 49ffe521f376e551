// The export's file names: sanitising, the length cut at character boundaries, name IDs and the
// case-insensitive unique names of one folder.
#include "features/settings_screen/data_hub/services/export_names.h"

#include <gtest/gtest.h>

#include "core/text/utf.h"

namespace kestrova::settings_data {
namespace {

TEST(ExportNames, SanitizeTable) {
    const std::pair<const char*, const char*> cases[] = {
        {"Q1: costs, plan", "Q1-costs-plan"},
        {".hidden.", "hidden"},
        {"???", ""},
        {"a  b\tc", "a-b-c"},
        {"It's a <b>/c\\d|e*f\"g", "Its-a-b-c-d-e-f-g"},
        {"--..x..--", "x"},
        {"a-,-b", "a--b"},  // commas go after hyphen runs were merged
        {"Grüße — 東京", "Grüße-—-東京"},
        {"", ""},
    };
    for (const auto& [input, expected] : cases) {
        EXPECT_EQ(sanitizeExportName(input), expected) << input;
    }
}

TEST(ExportNames, BaseNameFallsBackAndCarriesIds) {
    EXPECT_EQ(noteExportBaseName({.id = 7, .title = "???"}, false), "untitled");
    EXPECT_EQ(noteExportBaseName({.id = 7, .title = "  ", .preview = " first line "}, false),
              "first-line");
    EXPECT_EQ(noteExportBaseName({.id = 7, .title = "Plan", .syncId = "abc"}, true), "Plan-abc");
    EXPECT_EQ(noteExportBaseName({.id = 7, .title = "Plan", .syncId = ""}, true), "Plan-7");

    const std::string long300(300, 'x');
    EXPECT_EQ(noteExportBaseName({.id = 1, .title = long300}, false).size(), 160u);
    const std::string id(36, 'i');
    const auto withId = noteExportBaseName({.id = 1, .title = long300, .syncId = id}, true);
    EXPECT_EQ(withId, std::string(160 - 37, 'x') + "-" + id);
    // A suffix longer than the limit still leaves 16 characters of the title.
    const auto huge =
        noteExportBaseName({.id = 1, .title = long300, .syncId = std::string(200, 's')}, true);
    EXPECT_EQ(huge.substr(0, 17), std::string(16, 'x') + "-");
}

TEST(ExportNames, CutsNeverSplitACharacter) {
    // 159 letters and an emoji (two UTF-16 units): the emoji would straddle the limit, so it
    // goes whole instead of leaving half a pair (an invalid UTF-8 name in the archive).
    const std::string title = std::string(159, 'a') + "\xF0\x9F\x98\x80" + "tail";
    const auto name = noteExportBaseName({.id = 1, .title = title}, false);
    EXPECT_EQ(name, std::string(159, 'a'));
    EXPECT_TRUE(text::isValidUtf8(name));
    std::string u;
    for (int i = 0; i < 200; ++i) {
        u += "\xC3\xBC";  // ü: one unit, two bytes
    }
    const auto cut = noteExportBaseName({.id = 1, .title = u}, false);
    EXPECT_EQ(text::utf16Length(cut), 160u);
    EXPECT_TRUE(text::isValidUtf8(cut));
}

TEST(ExportNames, UniqueWithinAFolderIgnoringCase) {
    ExportNameSet used;
    EXPECT_EQ(used.claim("Plan"), "Plan");
    EXPECT_EQ(used.claim("Plan"), "Plan-2");
    EXPECT_EQ(used.claim("Plan"), "Plan-3");
    // plan.md beside Plan.md would overwrite it when unpacked on a case-insensitive disk.
    EXPECT_EQ(used.claim("plan"), "plan-4");
    EXPECT_EQ(used.claim("PLAN-2"), "PLAN-2-2");
    EXPECT_EQ(used.claim("Straße"), "Straße");
    EXPECT_EQ(used.claim("STRASSE"), "STRASSE-2");
    // A suffix on a name at the limit cuts the name, never past it.
    const std::string full(160, 'n');
    EXPECT_EQ(used.claim(full), full);
    const auto second = used.claim(full);
    EXPECT_EQ(second, std::string(158, 'n') + "-2");
}

}  // namespace
}  // namespace kestrova::settings_data
