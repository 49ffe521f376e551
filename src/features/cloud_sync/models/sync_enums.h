// The enumerations shared by the sync engine and its account flows. toString gives the text form
// used in messages and stored error fields: the enumeration's name, a point and the value's name
// ("SyncActivitySource.manual"). Values whose natural name is a C++ keyword carry a trailing "_".
#pragma once

#include <string>

namespace kestrova::cloud_sync {

// The order of the values matters in this and the following enumerations: toString uses the number
// of a value as an index into its list of names. Adding, removing or moving a value means making
// the same change in that list.
enum class SyncActivitySource { auto_, manual, realTimeWatcher, keyDerivation };
enum class SyncErrorCode {
    quotaExceeded,
    wrongPassword,
    sessionExpired,
    storageNotConfigured,
    // syncErrorCodeFromMessage never returns this code, so it has to be set directly where a
    // mismatch is found.
    accountMismatch,
    // The catch-all: the default of SyncError and the answer of syncErrorCodeFromMessage when no
    // known phrase is found.
    syncFailed
};
enum class SyncSweepPhase { downloading, importing };
enum class CloudSyncLegalGate { signedOut, checking, accepted, acceptanceRequired, unavailable };
enum class LegalAcceptancePromptDecision { accepted, declined };
enum class MediaDownloadStage {
    idle,
    queued,
    downloading,
    failed,
    awaitingUpload,
    unavailable,
    blocked
};
enum class MediaDownloadPolicy { wifiOnly, always, onDemand };
enum class NetworkKind { unmetered, metered, offline, unknown };
// Some names also occur in SyncErrorCode under other numbers: sessionExpired is 5 here and 2
// there, storageNotConfigured 7 and 3. Convert by name, not by casting the number.
enum class MediaAssetDownloadOutcome {
    downloaded,
    alreadyLocal,
    objectMissing,
    notUploaded,
    networkUnavailable,
    sessionExpired,
    decryptionFailed,
    storageNotConfigured,
    // The default in MediaAssetDownloadResult, so a result nobody filled in reads as a failure and
    // not as a download.
    failed
};
enum class MediaAvailabilityAction { none, retry };
enum class DbRecoveryPhase {
    idle,
    closing,
    deletingStorage,
    verifying,
    reopening,
    resyncing,
    success,
    failed
};
enum class RecoveryPhase { checking, ready, missing, done };
enum class CloudKeyCheck { matches, wrong, noRows };
enum class PasswordAcceptance { accepted, rejected, failed };
enum class SyncQuotaKind { notes, files };
enum class LegacyFlagRule { followRow, union_, keepLocal };
enum class SyncMergePolicy { newestWins };
enum class PendingLinkKind { thoughtRiver, riverParent, thoughtInsight };
enum class SignOutChoice { exportFirst, signOut };
enum class AccountMismatchChoice { exportThenRemove, signInToOwner };
enum class AccountMismatchOutcome { exportRequested, putOff, switchingAccount };
enum class ThoughtEditorDisplayMode { standalone, embedded };

// Scoped enumerations do not convert to each other, so the argument's type alone picks the
// overload; a new enumeration needs its own declaration here and its own list of names.
std::string toString(SyncActivitySource value);
std::string toString(SyncErrorCode value);
std::string toString(SyncSweepPhase value);
std::string toString(CloudSyncLegalGate value);
std::string toString(LegalAcceptancePromptDecision value);
std::string toString(MediaDownloadStage value);
std::string toString(MediaDownloadPolicy value);
std::string toString(NetworkKind value);
std::string toString(MediaAssetDownloadOutcome value);
std::string toString(MediaAvailabilityAction value);
std::string toString(DbRecoveryPhase value);
std::string toString(RecoveryPhase value);
std::string toString(CloudKeyCheck value);
std::string toString(PasswordAcceptance value);
std::string toString(SyncQuotaKind value);
std::string toString(LegacyFlagRule value);
std::string toString(SyncMergePolicy value);
std::string toString(PendingLinkKind value);
std::string toString(SignOutChoice value);
std::string toString(AccountMismatchChoice value);
std::string toString(AccountMismatchOutcome value);
std::string toString(ThoughtEditorDisplayMode value);

}  // namespace kestrova::cloud_sync
