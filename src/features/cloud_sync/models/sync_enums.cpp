/*
 * Gives each enumeration value its text form by using the value's number as an index into a list
 * of names. Every overload holds its own list and hands it to one shared template, which adds the
 * type name and the point. The lists therefore have to keep the order in which the header declares
 * the values, and the compiler does not check this.
 */
#include "features/cloud_sync/models/sync_enums.h"

#include <array>
#include <cstddef>
#include <string_view>

namespace kestrova::cloud_sync {
namespace {

// For SyncErrorCode::sessionExpired the index is 2, which gives "SyncErrorCode.sessionExpired". A
// value past the end of the list, or a negative one, which becomes huge as std::size_t, reads
// "unknown" instead of going out of bounds. A value inserted in the middle of an enumeration
// without its name shifts the text of all later ones. A list with fewer names than its stated size
// compiles as well, and the gap gives an empty name after the point.
template <typename E, std::size_t N>
std::string textOf(std::string_view type, const std::array<std::string_view, N>& names, E value) {
    const auto index = static_cast<std::size_t>(value);
    std::string text(type);
    text += '.';
    text += index < N ? names[index] : std::string_view("unknown");
    return text;
}

}  // namespace

// The text is "auto", without the underscore that the C++ name auto_ needs.
std::string toString(SyncActivitySource value) {
    static constexpr std::array<std::string_view, 4> kNames{"auto", "manual", "realTimeWatcher",
                                                            "keyDerivation"};
    return textOf("SyncActivitySource", kNames, value);
}

// The size in the array type has to grow with the list; a new code without a name here would read
// "SyncErrorCode.unknown".
std::string toString(SyncErrorCode value) {
    static constexpr std::array<std::string_view, 6> kNames{
        "quotaExceeded",        "wrongPassword",   "sessionExpired",
        "storageNotConfigured", "accountMismatch", "syncFailed"};
    return textOf("SyncErrorCode", kNames, value);
}

std::string toString(SyncSweepPhase value) {
    static constexpr std::array<std::string_view, 2> kNames{"downloading", "importing"};
    return textOf("SyncSweepPhase", kNames, value);
}

std::string toString(CloudSyncLegalGate value) {
    static constexpr std::array<std::string_view, 5> kNames{"signedOut", "checking", "accepted",
                                                            "acceptanceRequired", "unavailable"};
    return textOf("CloudSyncLegalGate", kNames, value);
}

std::string toString(LegalAcceptancePromptDecision value) {
    static constexpr std::array<std::string_view, 2> kNames{"accepted", "declined"};
    return textOf("LegalAcceptancePromptDecision", kNames, value);
}

// The type prefix tells apart value names that several enumerations share:
// "MediaDownloadStage.failed" and "DbRecoveryPhase.failed" are different texts.
std::string toString(MediaDownloadStage value) {
    static constexpr std::array<std::string_view, 7> kNames{
        "idle", "queued", "downloading", "failed", "awaitingUpload", "unavailable", "blocked"};
    return textOf("MediaDownloadStage", kNames, value);
}

std::string toString(MediaDownloadPolicy value) {
    static constexpr std::array<std::string_view, 3> kNames{"wifiOnly", "always", "onDemand"};
    return textOf("MediaDownloadPolicy", kNames, value);
}

// Here "unknown" is also a real value, number 3, so its text cannot be told from that of a number
// outside the list.
std::string toString(NetworkKind value) {
    static constexpr std::array<std::string_view, 4> kNames{"unmetered", "metered", "offline",
                                                            "unknown"};
    return textOf("NetworkKind", kNames, value);
}

// Nine names for the values 0 to 8, with `failed` last. An outcome added before it must be put at
// the same place in this list, or failures would carry the name of the newcomer.
std::string toString(MediaAssetDownloadOutcome value) {
    static constexpr std::array<std::string_view, 9> kNames{
        "downloaded",       "alreadyLocal",         "objectMissing",
        "notUploaded",      "networkUnavailable",   "sessionExpired",
        "decryptionFailed", "storageNotConfigured", "failed"};
    return textOf("MediaAssetDownloadOutcome", kNames, value);
}

std::string toString(MediaAvailabilityAction value) {
    static constexpr std::array<std::string_view, 2> kNames{"none", "retry"};
    return textOf("MediaAvailabilityAction", kNames, value);
}

std::string toString(DbRecoveryPhase value) {
    static constexpr std::array<std::string_view, 8> kNames{
        "idle",      "closing",   "deletingStorage", "verifying",
        "reopening", "resyncing", "success",         "failed"};
    return textOf("DbRecoveryPhase", kNames, value);
}

// The text carries a leading underscore that the C++ type name lacks, so code that compares or
// searches these texts has to look for "_RecoveryPhase.ready".
std::string toString(RecoveryPhase value) {
    static constexpr std::array<std::string_view, 4> kNames{"checking", "ready", "missing", "done"};
    return textOf("_RecoveryPhase", kNames, value);
}

std::string toString(CloudKeyCheck value) {
    static constexpr std::array<std::string_view, 3> kNames{"matches", "wrong", "noRows"};
    return textOf("CloudKeyCheck", kNames, value);
}

// Written with a leading underscore as well: "_PasswordAcceptance.accepted".
std::string toString(PasswordAcceptance value) {
    static constexpr std::array<std::string_view, 3> kNames{"accepted", "rejected", "failed"};
    return textOf("_PasswordAcceptance", kNames, value);
}

std::string toString(SyncQuotaKind value) {
    static constexpr std::array<std::string_view, 2> kNames{"notes", "files"};
    return textOf("SyncQuotaKind", kNames, value);
}

// The C++ value union_ is written "union" here, as the trailing underscore is no part of the text.
std::string toString(LegacyFlagRule value) {
    static constexpr std::array<std::string_view, 3> kNames{"followRow", "union", "keepLocal"};
    return textOf("LegacyFlagRule", kNames, value);
}

// Only the number 0 has a name; a second policy needs both a second entry and the array size 2.
std::string toString(SyncMergePolicy value) {
    static constexpr std::array<std::string_view, 1> kNames{"newestWins"};
    return textOf("SyncMergePolicy", kNames, value);
}

// The third type whose text starts with an underscore, as in "_PendingLinkKind.riverParent".
std::string toString(PendingLinkKind value) {
    static constexpr std::array<std::string_view, 3> kNames{"thoughtRiver", "riverParent",
                                                            "thoughtInsight"};
    return textOf("_PendingLinkKind", kNames, value);
}

std::string toString(SignOutChoice value) {
    static constexpr std::array<std::string_view, 2> kNames{"exportFirst", "signOut"};
    return textOf("SignOutChoice", kNames, value);
}

std::string toString(AccountMismatchChoice value) {
    static constexpr std::array<std::string_view, 2> kNames{"exportThenRemove", "signInToOwner"};
    return textOf("AccountMismatchChoice", kNames, value);
}

// `putOff` is number 1 and must stay between the other two names, as in the declaration.
std::string toString(AccountMismatchOutcome value) {
    static constexpr std::array<std::string_view, 3> kNames{"exportRequested", "putOff",
                                                            "switchingAccount"};
    return textOf("AccountMismatchOutcome", kNames, value);
}

std::string toString(ThoughtEditorDisplayMode value) {
    static constexpr std::array<std::string_view, 2> kNames{"standalone", "embedded"};
    return textOf("ThoughtEditorDisplayMode", kNames, value);
}

}  // namespace kestrova::cloud_sync
