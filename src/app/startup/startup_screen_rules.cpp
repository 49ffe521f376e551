/*
 * Works out the texts, colours and sizes of the start-up screens from the values passed in,
 * keeping no state between calls. databaseUpdateFailedText builds the update failure screen and
 * draws on copyLine for what became of the notes and on spaceNeededLine for the room to free. The
 * rest are small independent rules for the splash, the crash report line and fitting content to
 * the window.
 */
#include "app/startup/startup_screen_rules.h"

#include <fmt/format.h>

#include <algorithm>

#include "design/ink_tokens.h"
#include "features/feedback/models/feedback_report.h"

namespace kestrova::app {

namespace {

using Kind = db::DatabaseUpgradeFailure::Kind;

constexpr std::int64_t kMegabyte = 1048576;

// Speaks of a copy only when the failure names one, so the user is not promised a copy that was
// never made.
std::string copyLine(const db::DatabaseUpgradeFailure& failure) {
    return failure.copyPath()
               ? "Your notes are safe in a copy on this device, made before anything changed."
               : "Nothing has been deleted.";
}

}  // namespace

// An unknown platform brightness does not equal dark, so it gets the light colours.
SplashColors splashColorsFor(std::optional<design::Brightness> platform) {
    const design::InkTokens& ink = platform == design::Brightness::dark
                                       ? design::InkTokens::dark()
                                       : design::InkTokens::light();
    return {.background = ink.surface, .mark = ink.textPrimary};
}

std::string formatSpaceNeeded(std::int64_t bytesNeeded) {
    const std::int64_t bytes = std::max<std::int64_t>(bytesNeeded, 0);
    // Rounds up so the user is never told to free too little: 1048576 bytes give 1 MB and 1048577
    // give 2. Zero and negative amounts also come out as 1.
    const std::int64_t megabytes =
        std::max<std::int64_t>(1, bytes / kMegabyte + (bytes % kMegabyte != 0));
    if (megabytes < 1024) {
        return fmt::format("{} MB", megabytes);
    }
    // Tenths of a gigabyte, rounded up in whole numbers so no float rounding creeps in.
    const std::int64_t tenths = (megabytes * 10 + 1023) / 1024;
    // 1023 MB is still shown in MB, 1024 becomes "1.0 GB", and 1025 gives (10250 + 1023) / 1024 =
    // 11 tenths, shown as "1.1 GB".
    return fmt::format("{}.{} GB", tenths / 10, tenths % 10);
}

std::string spaceNeededLine(std::int64_t bytesNeeded) {
    // Below one byte there is no useful figure, and formatSpaceNeeded would turn it into "1 MB",
    // so the line names no amount.
    if (bytesNeeded < 1) {
        return "Free up space on this device, then try again.";
    }
    return "Free up at least " + formatSpaceNeeded(bytesNeeded) +
           " on this device, then try again.";
}

DatabaseUpdateFailedText databaseUpdateFailedText(const db::DatabaseUpgradeFailure& failure) {
    DatabaseUpdateFailedText text;
    // There is no default case: a kind added without its own case would show an empty title and
    // only the closing line.
    switch (failure.kind()) {
        case Kind::databaseMigrationFailed:
            text.title = "Kestrova couldn't finish updating";
            text.lines = {
                "This version of Kestrova changes how your notes are stored, and the "
                "change stopped part way.",
                copyLine(failure)};
            break;
        case Kind::noRoomForDatabaseCopy:
            text.title = "Not enough space to update";
            text.lines = {
                "Before it changes how your notes are stored, Kestrova copies them, and "
                "this device doesn't have room for the copy. Your notes haven't been "
                "changed.",
                spaceNeededLine(failure.bytesNeeded())};
            break;
        // Unlike the two copy failures, the change had already begun here, so the text doesn't say
        // the notes are unchanged and copyLine tells what is left.
        case Kind::noRoomToMigrate:
            text.title = "Not enough space to update";
            text.lines = {
                "This device ran out of space while Kestrova was changing how your "
                "notes are stored, so the change stopped part way.",
                copyLine(failure), spaceNeededLine(failure.bytesNeeded())};
            break;
        case Kind::databaseCopyFailed:
            text.title = "Kestrova couldn't finish updating";
            text.lines = {
                "Before it changes how your notes are stored, Kestrova copies them, and "
                "the copy didn't work. Your notes haven't been changed."};
            break;
        case Kind::newerDatabase:
            // Notes written by a newer build are left untouched; only a newer build can open them.
            text.title = "Kestrova needs a newer version";
            text.lines = {
                "Your notes were saved by a newer version of Kestrova than this one. "
                "Install the newest version to open them.",
                "Nothing has been deleted."};
            break;
    }
    // Added after the switch so that it ends the text for each kind.
    text.lines.emplace_back(kDontDeleteLine);
    return text;
}

std::string supportEmailAddress() {
    return feedback::kSupportEmail;
}

CrashReportLine crashReportLineFor(error_report::ErrorReportStatus status,
                                   error_report::ErrorReportConsent consent) {
    using Status = error_report::ErrorReportStatus;
    using Line = CrashReportLine::Kind;
    // A waiting report counts as on its way only once consent is granted. Without that it leaves
    // the switch like None and ends at the "Send report" button, which lets the user start it.
    switch (status) {
        case Status::Sent:
            return {Line::text, "This error has been reported. Thank you."};
        case Status::Sending:
            return {Line::text, "Sending a report\u2026"};
        case Status::Waiting:
            if (consent == error_report::ErrorReportConsent::Granted) {
                return {Line::text, "A report is on its way to us."};
            }
            break;
        case Status::Failed:
            return {Line::button, "Couldn\u2019t send. Try again"};
        case Status::None:
            break;
    }
    return {Line::button, "Send report"};
}

// Takes the design width when it fits, else what there is: 600 available for a design of 480 gives
// 480, 320 gives 320, and a negative width gives 0.
int shrinkToFitChildWidth(int availableWidth, int designWidth) {
    return std::max(0, std::min(availableWidth, designWidth));
}

// Only shrinks, never enlarges: a child of 400 in a height of 300 gives 0.75, and one of 200 stays
// at 1.0. An unbounded height also gives 1.0, and the test for a child height of zero or less
// keeps the division from running on it.
double shrinkToFitScale(std::optional<double> availableHeight, double childHeight) {
    if (!availableHeight || childHeight <= 0 || childHeight <= *availableHeight) {
        return 1.0;
    }
    return *availableHeight / childHeight;
}

}  // namespace kestrova::app
