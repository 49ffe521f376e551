// What the home screen's first-download card shows while the notes come down from the cloud:
// a loader or a cloud icon, the status line, an optional button and the progress line.
#pragma once

#include <cstdint>
#include <optional>
#include <string>

#include "features/home_screen/logic/first_sync_state.h"

namespace kestrova::app {

// The hold is the home screen's first-sync state.
using FirstSyncHold = home::FirstSyncHold;
enum class SyncSweepPhase { downloading, importing };

struct DownloadingNotesInput {
    bool syncActivityRunning = false;
    std::optional<std::string> issueMessage;
    std::optional<SyncSweepPhase> sweepPhase;
    std::int64_t sweepRows = 0;
    std::optional<std::int64_t> sweepTotal;
    std::optional<FirstSyncHold> hold;
};

enum class DownloadingNotesIcon { loader, cloud, cloudOff };

struct DownloadingNotesContent {
    DownloadingNotesIcon icon = DownloadingNotesIcon::loader;
    std::string title = "Downloading your notes";
    std::string status;
    std::optional<std::string> button;
    std::optional<std::string> progress;
    std::optional<std::string> issue;  // shown as selectable text
};

// Below 1000 as is; from 1000 in thousands with "k", one decimal below 10,000.
std::string compactCount(std::int64_t count);

DownloadingNotesContent downloadingNotesContent(const DownloadingNotesInput& input);

}  // namespace kestrova::app
