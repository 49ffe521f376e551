/*
 * Checks how log text becomes the short texts shown to a user: a size label, a list of lines and
 * an attachment cut to a budget. Most cases pass plain strings to the free functions. The last one
 * runs the same path from two real files through an ErrorLog and then clears them.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "core/error_log/error_log_excerpt.h"

namespace kestrova::error_log {
namespace {

namespace fs = std::filesystem;

TEST(ErrorLogExcerpt, Labels) {
    EXPECT_EQ(errorLogSummaryLabel({0, 0}), "Empty");
    // Each pair is entry count and bytes. Sizes round to the nearest KB: 1535 / 1024 is just under
    // 1.5 and gives 1, while 1536 / 1024 is exactly 1.5 and gives 2.
    const std::vector<std::pair<ErrorLogSummary, std::string>> cases = {
        {{1, 80}, "1 entry, under 1 KB"}, {{2, 1023}, "2 entries, under 1 KB"},
        {{2, 1024}, "2 entries, 1 KB"},   {{2, 1535}, "2 entries, 1 KB"},
        {{2, 1536}, "2 entries, 2 KB"},
    };
    for (const auto& [summary, label] : cases) {
        EXPECT_EQ(errorLogSummaryLabel(summary), label);
    }
    // Only the summary label says "Empty"; the bare count keeps the plural for zero.
    EXPECT_EQ(entryCountLabel(0), "0 entries");
}

TEST(ErrorLogExcerpt, LineSplitting) {
    // A final line feed ends the last line and does not begin another, but an empty line in the
    // middle counts.
    EXPECT_EQ(splitLogLines("a\nb\n").size(), 2U);
    EXPECT_EQ(splitLogLines("a\n\nb").size(), 3U);
    // The pair \r\n is one break and a lone \r is one too, which makes three lines.
    EXPECT_EQ(splitLogLines("a\r\nb\rc").size(), 3U);
    EXPECT_TRUE(splitLogLines("").empty());
}

TEST(ErrorLogExcerpt, KeepsNewestLinesWithinTheBudget) {
    // Three lines whose lengths plus one add up to exactly 12288: all kept.
    const std::string a(4095, 'a'), b(4095, 'b'), c(4095, 'c');
    auto all = attachmentFromText(a + "\n" + b + "\n" + c + "\n");
    ASSERT_TRUE(all);
    EXPECT_EQ(all->includedEntries, 3U);
    EXPECT_EQ(all->text, a + "\n" + b + "\n" + c);
    EXPECT_EQ(all->header(), "Error log (3 entries)");

    // One more byte in the oldest leaves it out.
    auto cut = attachmentFromText(a + "a\n" + b + "\n" + c + "\n");
    ASSERT_TRUE(cut);
    // The lines now need 4097 + 4096 + 4096 = 12289. The oldest is dropped whole, never shortened,
    // and totalEntries still counts it.
    EXPECT_EQ(cut->includedEntries, 2U);
    EXPECT_EQ(cut->totalEntries, 3U);
    EXPECT_EQ(cut->text, b + "\n" + c);
    EXPECT_EQ(cut->header(), "Error log (last 2 of 3 entries)");

    // The newest line is kept whatever its length.
    auto huge = attachmentFromText("old\n" + std::string(20000, 'z') + "\n");
    ASSERT_TRUE(huge);
    EXPECT_EQ(huge->includedEntries, 1U);
    EXPECT_EQ(huge->text.size(), 20000U);
    EXPECT_FALSE(attachmentFromText(""));
}

TEST(ErrorLogExcerpt, ReadsBothFilesOldestFirstAndClears) {
    const fs::path dir =
        fs::temp_directory_path() / ("kestrova-excerpt-" + std::to_string(getpid()));
    fs::remove_all(dir);
    fs::create_directories(dir);
    // Each temporary stream closes at the end of its statement, so the text is on file before the
    // log reads it.
    std::ofstream(dir / "errors.1.log") << "old 1\nold 2\n";
    std::ofstream(dir / "errors.log") << "new 1\n";
    ErrorLog log(std::make_unique<FileErrorLogStore>(dir), [] { return std::nullopt; });
    // Three lines of six bytes each, line feeds included, summed over both files.
    EXPECT_EQ(summarizeErrorLog(log), (ErrorLogSummary{3, 18}));
    const auto excerpt = errorLogAttachment(log);
    ASSERT_TRUE(excerpt);
    EXPECT_EQ(excerpt->text, "old 1\nold 2\nnew 1");

    log.clear();
    EXPECT_FALSE(fs::exists(dir / "errors.log"));
    EXPECT_FALSE(fs::exists(dir / "errors.1.log"));
    EXPECT_EQ(errorLogSummaryLabel(summarizeErrorLog(log)), "Empty");
    EXPECT_FALSE(errorLogAttachment(log));
    fs::remove_all(dir);
}

}  // namespace
}  // namespace kestrova::error_log
