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

// The "Clear local data?" confirmation: what goes, and that the cloud copy stays.
std::string clearLocalDataConfirmation();

}  // namespace kestrova::settings_data
