/*
 * Works out the storage figures and wording for the data settings: how full a quota is, and what
 * the toasts, confirmations and warnings say. The functions are free of side effects and depend
 * only on their arguments, so carrying out the action a text describes is left to the caller. The
 * texts about clearing local data share notesOnlyOnThisDevice, which keeps the confirmation and
 * the unsynced warning consistent.
 */
#include "features/settings_screen/data_hub/logic/hub_texts.h"

#include <algorithm>

namespace kestrova::settings_data {

double usageFillFraction(std::int64_t used, std::int64_t quota) {
    // A quota below 1 shows an empty bar and avoids dividing by zero.
    if (quota < 1) {
        return 0;
    }
    // The casts keep the fraction: 50 of 200 gives 0.25, where integer division would give 0. Use
    // beyond the quota, such as 150 of 100, is held at 1.
    return std::clamp(static_cast<double>(used) / static_cast<double>(quota), 0.0, 1.0);
}

bool usageAtLimit(std::int64_t used, std::int64_t quota) {
    // Exactly full counts as at the limit, while a quota below 1 does not, in line with the empty
    // bar above.
    return quota >= 1 && used >= quota;
}

// Returns the start of a sentence that the caller completes, or none if neither storage is full.
// Both-full is tested first, or the files text would hide the notes.
std::optional<std::string> storageFullBeginning(bool notesFull, bool filesFull) {
    if (notesFull && filesFull) {
        return "Your notes and files storage is full. New changes";
    }
    if (filesFull) {
        return "Your files storage is full. New files";
    }
    if (notesFull) {
        return "Your notes storage is full. New note changes";
    }
    return std::nullopt;
}

std::string exportedToast(std::size_t count) {
    return count == 1 ? "Exported 1 note." : "Exported " + std::to_string(count) + " notes.";
}

std::string recoverDatabaseConfirmation() {
    return "Recovery sets the damaged database aside and starts a fresh one. The notes, folders "
           "and files on this device will be cleared. Cloud sync is off, so nothing can be "
           "downloaded again: notes that were only on this device will be gone.";
}

std::string changePasswordConfirmation() {
    return "This will:\n"
           "\n"
           "1. Sync this device, so it holds the latest of everything\n"
           "2. Ask you for the new password\n"
           "3. Encrypt your notes and files again with it and upload them\n"
           "\n"
           "Your other devices ask for the new password the next time they sync. Keep the app "
           "open until the upload finishes.\n"
           "\n"
           "Are you sure you want to continue?";
}

std::string clearCloudDataConfirmation() {
    return "This deletes your synced notes from the cloud and uploads this device's whole library "
           "again, including notes your other devices wrote. Your local data is not affected.\n"
           "\n"
           "The upload starts right away. Keep the app open until it finishes. Files in cloud "
           "storage are kept; your encryption password stays the same.";
}

// Being signed out is enough by itself; when signed in, it takes a first sync marked as not
// completed.
bool notesOnlyOnThisDevice(const ClearLocalDataSummary& summary) {
    return !summary.signedIn || summary.hasCompletedInitialSync == false;
}

std::string clearLocalDataConfirmation(const ClearLocalDataSummary& summary) {
    std::string text =
        "This deletes all data stored on this device:\n"
        "\u2022 Notes, rivers, and sync state\n"
        "\u2022 AI chats, calendars, and settings\n"
        "\u2022 Cached local media\n"
        "\n"
        "This cannot be undone.\n"
        "\n";
    // Promising a download that cannot happen would make the loss look harmless.
    if (notesOnlyOnThisDevice(summary)) {
        return text +
               "Your notes are only on this device: nothing can be downloaded again. Export "
               "them first to keep a copy.";
    }
    return text + "Cloud data is not affected \u2014 you can download it again by syncing.";
}

std::optional<std::string> clearLocalDataUnsyncedWarning(const ClearLocalDataSummary& summary) {
    // No warning when the confirmation already says that nothing can be downloaded again. The
    // count is tested for presence before it is read, and zero or less gives no warning either.
    if (notesOnlyOnThisDevice(summary) || !summary.pendingChanges || *summary.pendingChanges <= 0) {
        return std::nullopt;
    }
    // The singular needs its own sentence because the verb and pronoun change too; a count of 3
    // gives "At least 3 changes".
    if (*summary.pendingChanges == 1) {
        return "At least 1 change on this device hasn't synced yet. Clearing local data now "
               "loses it.";
    }
    return "At least " + std::to_string(*summary.pendingChanges) +
           " changes on this device haven't synced yet. Clearing local data now loses them.";
}

std::string clearLocalDataPageWarning(bool signedIn) {
    return signedIn ? "This cannot be undone. You can re-download from the cloud after clearing."
                    : "This cannot be undone. Your notes are only on this device: export them "
                      "first to keep a copy.";
}

}  // namespace kestrova::settings_data
