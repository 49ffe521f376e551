/*
 * Formats sweep progress and file counts as display texts. Both progress functions return nothing
 * without a sweep phase, and both read the same fields: the rows handled so far and, for the
 * import, a total that may be unknown. compactCount shortens the visible numbers, while the
 * counter's accessible label spells them out in full.
 */
#include "features/cloud_sync/account/sync_progress_texts.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

namespace kestrova::cloud_account {

using cloud_sync::SyncSweepPhase;

std::string compactCount(std::int64_t n) {
    if (n < 1000) {
        return std::to_string(n);
    }
    const double x = static_cast<double>(n) / 1000.0;
    char buffer[32];
    // The decimal is dropped from ten thousand on: 2340 becomes 2.3k, while 12600 becomes 13k.
    if (x >= 10) {
        std::snprintf(buffer, sizeof buffer, "%.0fk", std::round(x));
    } else {
        std::snprintf(buffer, sizeof buffer, "%.1fk", x);
    }
    return buffer;
}

std::optional<BannerTexts> firstSyncBannerTexts(const cloud_sync::SyncIndicatorState& state) {
    if (!state.sweepPhase) {
        return std::nullopt;
    }
    const bool importing = *state.sweepPhase == SyncSweepPhase::importing;
    const std::int64_t total = state.sweepTotalRows.value_or(0);
    // The import is measured by its total, so the banner can show from its first row; a download
    // is measured by what has arrived and gets no banner at 999 rows.
    const std::int64_t count = importing ? total : state.sweepRows;
    if (count < 1000) {
        return std::nullopt;
    }
    BannerTexts texts;
    texts.firstLine =
        importing ? "Putting everything back in place \u2014 " + compactCount(state.sweepRows) +
                        " of " + compactCount(total)
                  : "Downloading your library \u2014 " + compactCount(state.sweepRows) + " items";
    texts.secondLine = "Keep the app open \u2014 leaving starts the sync over.";
    if (importing && total > 0) {
        // 200 of 5000 rows gives 0.04. The clamp keeps the bar at 1.0 should more rows be counted
        // than the total announced.
        texts.fraction =
            std::clamp(static_cast<double>(state.sweepRows) / static_cast<double>(total), 0.0, 1.0);
    }
    return texts;
}

std::optional<CounterTexts> batchCounterTexts(const cloud_sync::SyncIndicatorState& state) {
    if (!state.sweepPhase) {
        return std::nullopt;
    }
    if (*state.sweepPhase == SyncSweepPhase::importing) {
        // A missing total gives 0 and thus no counter, as does a count past the total; 4200 of
        // 5000 leaves 800.
        const std::int64_t remaining =
            state.sweepTotalRows
                ? std::max<std::int64_t>(0, *state.sweepTotalRows - state.sweepRows)
                : 0;
        if (remaining == 0) {
            return std::nullopt;
        }
        return CounterTexts{
            "send-to-symbolic", compactCount(remaining),
            "Organising your data, " + std::to_string(remaining) + " items remaining"};
    }
    return CounterTexts{
        "folder-download-symbolic", compactCount(state.sweepRows),
        "Downloading your data, " + std::to_string(state.sweepRows) + " items so far"};
}

std::string cloudOnlyFilesMessage(std::int64_t n) {
    const bool one = n == 1;
    return std::to_string(n) + " " + (one ? "file" : "files") + " in your notes " +
           (one ? "is" : "are") + " not on this device, so " + (one ? "it" : "they") +
           " can't be encrypted again. Set \u201cDownload attachments\u201d to Always in Settings, "
           "wait for them to arrive, then try again.";
}

}  // namespace kestrova::cloud_account
