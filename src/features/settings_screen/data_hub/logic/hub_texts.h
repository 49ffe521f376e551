// The data hub's rules that need no widgets: the usage bars and their storage-full
// notice, the export toast, and the recovery confirmation that says what the user will lose.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>

namespace kestrova::settings_data {

// The byte figures beside the bars are the usage summary's own labels
// (cloud_sync::syncUsageSizeLabel), so the hub has no size formatter of its own.

// Bytes over quota clamped to 0..1; 0 when the quota is below 1.
double usageFillFraction(std::int64_t used, std::int64_t quota);
// A quota of at least 1 that the bytes reach.
bool usageAtLimit(std::int64_t used, std::int64_t quota);
// The beginning of the storage-full notice, none when neither quota is reached.
std::optional<std::string> storageFullBeginning(bool notesFull, bool filesFull);

std::string exportedToast(std::size_t count);

// The recovery confirmation, asked only when cloud sync cannot bring the notes back.
std::string recoverDatabaseConfirmation();

// The "Change encryption password?" and "Clear cloud data?" confirmations.
std::string changePasswordConfirmation();
std::string clearCloudDataConfirmation();

// What this device knows of its sync when it asks "Clear local data?": whether someone is
// signed in, whether its first full sync finished (none: unknown) and how many changes the cloud
// has not received (none: unknown).
struct ClearLocalDataSummary {
    bool signedIn = false;
    std::optional<bool> hasCompletedInitialSync;
    std::optional<std::int64_t> pendingChanges;
};

enum class ClearLocalDataChoice { exportFirst, clear };

// Signed out, or never synced: no note on this device can be downloaded again.
bool notesOnlyOnThisDevice(const ClearLocalDataSummary& summary);

// The "Clear local data?" confirmation: what goes, and whether the cloud holds a copy.
std::string clearLocalDataConfirmation(const ClearLocalDataSummary& summary);
// The changes a clearing would lose though the cloud holds the rest; none when there are none
// or their count is unknown, and when every note is local only (the text says so already).
std::optional<std::string> clearLocalDataUnsyncedWarning(const ClearLocalDataSummary& summary);
// The warning of the "Clear Local Data" page.
std::string clearLocalDataPageWarning(bool signedIn);

}  // namespace kestrova::settings_data
