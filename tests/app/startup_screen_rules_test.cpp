// Texts and geometry of the screens outside the shell.
#include "app/startup/startup_screen_rules.h"

#include <gtest/gtest.h>

#include <stdexcept>

namespace kestrova::app {
namespace {

using db::DatabaseUpgradeFailure;
using Status = error_report::ErrorReportStatus;
using Consent = error_report::ErrorReportConsent;

// Checks the functions that turn a failed upgrade, the state of a crash report, a window's size or
// a brightness into the words, scale and colours to show. They are called directly with plain
// values, so no window is needed. The larger tests are tables in which each row pairs an input
// with its whole expected result, so a change of wording has to be made in the table too.
constexpr std::int64_t MB = 1048576;

// Stands in for the error behind a failure. Its text "fault" is in none of the expected lines, so
// a screen that showed the cause would fail the comparison.
std::exception_ptr cause() {
    return std::make_exception_ptr(std::runtime_error("fault"));
}

TEST(DatabaseUpdateFailedText, SpaceNeededIsRoundedUpToMegabytesThenTenthsOfGigabytes) {
    // Sizes are rounded up twice, first to whole megabytes and then to tenths of a gigabyte. 1023
    // MB and one byte becomes 1024 MB, which is shown as "1.0 GB". 1025 MB is 1.001 GB and becomes
    // "1.1 GB"; 1500 MB is 1.46 GB and becomes "1.5 GB". Rounding down would ask for too little
    // space.
    const struct {
        std::int64_t bytes;
        const char* text;
    } cases[] = {
        {1, "1 MB"},
        {MB, "1 MB"},
        {MB + 1, "2 MB"},
        {1023 * MB, "1023 MB"},
        {1023 * MB + 1, "1.0 GB"},
        {1024 * MB, "1.0 GB"},
        {1025 * MB, "1.1 GB"},
        {1500 * MB, "1.5 GB"},
        {10 * 1024 * MB, "10.0 GB"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(formatSpaceNeeded(c.bytes), c.text) << c.bytes;
    }
    // Zero or less means that no amount is known, so the line leaves the number out.
    EXPECT_EQ(spaceNeededLine(0), "Free up space on this device, then try again.");
    EXPECT_EQ(spaceNeededLine(-5), "Free up space on this device, then try again.");
    EXPECT_EQ(spaceNeededLine(1), "Free up at least 1 MB on this device, then try again.");
}

TEST(DatabaseUpdateFailedText, EachKindHasItsTitleAndLinesAndTheWarningLast) {
    const std::string safe =
        "Your notes are safe in a copy on this device, made before anything changed.";
    const std::string nothing = "Nothing has been deleted.";
    // Whether a migration failure says `safe` or `nothing` depends on its having the path of a
    // copy. A failed copy and a lack of room for one get neither line, since their own text says
    // the notes haven't been changed.
    const struct {
        DatabaseUpgradeFailure failure;
        DatabaseUpdateFailedText expected;
    } cases[] = {
        {DatabaseUpgradeFailure::migrationFailed(cause(), 91, 92, "/d/copy.sqlite"),
         {"Kestrova couldn't finish updating",
          {"This version of Kestrova changes how your notes are stored, and the change stopped "
           "part way.",
           safe}}},
        {DatabaseUpgradeFailure::migrationFailed(cause(), 91, 92, std::nullopt),
         {"Kestrova couldn't finish updating",
          {"This version of Kestrova changes how your notes are stored, and the change stopped "
           "part way.",
           nothing}}},
        {DatabaseUpgradeFailure::noRoomForCopy(cause(), 0),
         {"Not enough space to update",
          {"Before it changes how your notes are stored, Kestrova copies them, and this device "
           "doesn't have room for the copy. Your notes haven't been changed.",
           "Free up space on this device, then try again."}}},
        {DatabaseUpgradeFailure::noRoomToMigrate(cause(), 1500 * MB, "/d/copy.sqlite"),
         {"Not enough space to update",
          {"This device ran out of space while Kestrova was changing how your notes are stored, "
           "so the change stopped part way.",
           safe, "Free up at least 1.5 GB on this device, then try again."}}},
        {DatabaseUpgradeFailure::copyFailed(cause()),
         {"Kestrova couldn't finish updating",
          {"Before it changes how your notes are stored, Kestrova copies them, and the copy "
           "didn't work. Your notes haven't been changed."}}},
        {DatabaseUpgradeFailure::newerDatabase(95, 92),
         {"Kestrova needs a newer version",
          {"Your notes were saved by a newer version of Kestrova than this one. Install the "
           "newest version to open them.",
           nothing}}},
    };
    for (const auto& c : cases) {
        DatabaseUpdateFailedText expected = c.expected;
        // The warning ends the text of each kind, so it is added here and left out of the table.
        // The row is const, hence the local copy.
        expected.lines.emplace_back(kDontDeleteLine);
        EXPECT_EQ(databaseUpdateFailedText(c.failure), expected) << c.failure.what();
    }
}

TEST(CrashReportLine, FollowsTheReportStatusAndConsent) {
    using Kind = CrashReportLine::Kind;
    // Consent decides the line while a report is waiting: Granted gives a plain text, Unset and
    // Declined give a button. A failed report offers a button even with consent granted, so that
    // it can be sent again.
    const struct {
        Status status;
        Consent consent;
        CrashReportLine line;
    } cases[] = {
        {Status::Sent, Consent::Declined, {Kind::text, "This error has been reported. Thank you."}},
        {Status::Sending, Consent::Unset, {Kind::text, "Sending a report\u2026"}},
        {Status::Waiting, Consent::Granted, {Kind::text, "A report is on its way to us."}},
        {Status::Waiting, Consent::Unset, {Kind::button, "Send report"}},
        {Status::Waiting, Consent::Declined, {Kind::button, "Send report"}},
        {Status::Failed, Consent::Granted, {Kind::button, "Couldn\u2019t send. Try again"}},
        {Status::None, Consent::Declined, {Kind::button, "Send report"}},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(crashReportLineFor(c.status, c.consent), c.line) << c.line.label;
    }
}

TEST(ShrinkToFit, ScalesTallContentDownAndCapsTheWidth) {
    // The scale is the room divided by the content's height: 400 / 500 = 0.8.
    EXPECT_DOUBLE_EQ(shrinkToFitScale(400.0, 500.0), 0.8);
    // 500 / 400 would be 1.25, but content is never enlarged, so the scale stops at 1.
    EXPECT_DOUBLE_EQ(shrinkToFitScale(500.0, 400.0), 1.0);
    // Without a height limit nothing has to shrink, however tall the content is.
    EXPECT_DOUBLE_EQ(shrinkToFitScale(std::nullopt, 5000.0), 1.0);
    // Content without a height must not be divided by; it keeps its full scale.
    EXPECT_DOUBLE_EQ(shrinkToFitScale(400.0, 0.0), 1.0);
    // The child gets the smaller of the available width and the design width: 560 out of 1280, but
    // all of 320.
    EXPECT_EQ(shrinkToFitChildWidth(1280, kCrashDesignWidth), 560);
    EXPECT_EQ(shrinkToFitChildWidth(320, kCrashDesignWidth), 320);
}

TEST(StartupSplash, TakesTheInkSurfaceAndTextOfTheBrightness) {
    EXPECT_EQ(splashColorsFor(design::Brightness::dark).background, 0xFF151515u);
    EXPECT_EQ(splashColorsFor(design::Brightness::dark).mark, 0xFFECEAE6u);
    EXPECT_EQ(splashColorsFor(design::Brightness::light).background, 0xFFFAFAF8u);
    // A brightness that is not known is accepted as well and must not lead to the mark of the dark
    // splash.
    EXPECT_EQ(splashColorsFor(std::nullopt).mark, 0xFF1B1B1Au);
}

}  // namespace
}  // namespace kestrova::app
