/*
 * Turns the sync state into the card's texts and icon, with no state of its own. A hold or an
 * issue brings a button, and the progress line is filled only when there is none.
 */
#include "app/prompts/downloading_notes_card.h"

#include <cmath>

#include <fmt/format.h>

namespace kestrova::app {

std::string compactCount(std::int64_t count) {
    if (count < 1000) {
        return std::to_string(count);
    }
    // Halves round up: 1250 gives 1.25, then 1.3k, and 12500 gives 13k.
    const double thousands = static_cast<double>(count) / 1000.0;
    if (count < 10000) {
        // Always one decimal below ten thousand, so 1000 reads "1.0k".
        return fmt::format("{:.1f}k", std::floor(thousands * 10.0 + 0.5) / 10.0);
    }
    return fmt::format("{}k", static_cast<std::int64_t>(std::llround(thousands)));
}

DownloadingNotesContent downloadingNotesContent(const DownloadingNotesInput& input) {
    DownloadingNotesContent out;
    // A running sync outranks a stale hold or issue: the card then only reports progress.
    const auto hold = input.syncActivityRunning ? std::nullopt : input.hold;
    const auto issue = input.syncActivityRunning ? std::nullopt : input.issueMessage;
    // A hold is tested before the issue, so with both set the hold picks the status and button.
    if (hold == FirstSyncHold::paused) {
        out.status = "Your notes are in the cloud, ready to download.";
        out.button = "Download now";
    } else if (hold == FirstSyncHold::needsTerms) {
        out.status = "Accept the Terms of Service to download your notes.";
        out.button = "Continue";
    } else if (hold == FirstSyncHold::needsPassword) {
        out.status = "Enter your encryption password to download your notes from the cloud.";
        out.button = "Enter password";
    } else if (issue) {
        out.status = "Kestrova couldn't download your notes.";
        out.button = "Try again";
    } else {
        out.status = "Your notes will appear here as soon as they arrive.";
    }
    // The issue still picks the crossed icon under a hold's text. Without a button the icon stays
    // the loader.
    if (out.button) {
        out.icon = issue ? DownloadingNotesIcon::cloudOff : DownloadingNotesIcon::cloud;
    } else if (input.sweepPhase == SyncSweepPhase::downloading) {
        out.progress = compactCount(input.sweepRows) + " items so far";
    } else if (input.sweepPhase == SyncSweepPhase::importing) {
        // A total not yet known reads as 0.
        out.progress = compactCount(input.sweepRows) + " of " +
                       compactCount(input.sweepTotal.value_or(0)) + " in place";
    }
    out.issue = issue;
    return out;
}

}  // namespace kestrova::app
