// The sensitive flag that notes, folders, chats and skills carry, as it meets the local flag when
// a row is imported: how the incoming flag is read, the state stored for a new row, the merge
// against the local state (change times decide; a sender that knows no change time follows a
// legacy rule), and the stamp under which an accepted row is written: the incoming bookkeeping,
// or this device, now and the next version when the merged row differs from the incoming one
// and must go back to the cloud. Pure functions.
#pragma once

#include <cstdint>
#include <optional>
#include <string>

#include "core/time/date_time.h"
#include "features/cloud_sync/models/sync_enums.h"
#include "services/sync_wire/sync_row.h"

namespace kestrova::cloud_sync {

// A row's sensitive flag and when it last changed (milliseconds since the epoch, or none).
struct SensitiveState {
    bool isSensitive = false;
    std::optional<std::int64_t> changedAtMs;
    friend bool operator==(const SensitiveState&, const SensitiveState&) = default;
};

struct IncomingSensitiveFlag {
    std::optional<SensitiveState> state;  // none when the row carries no flag
    bool hasChangedAtKey = false;         // the map has "sensitiveChangedAt" at all

    static IncomingSensitiveFlag fromJson(const Json& data);
    // The state a newly inserted row gets.
    static SensitiveState resolve(const IncomingSensitiveFlag& flag, std::int64_t nowMillis);
};

struct SensitiveFlagMerge {
    SensitiveState state;
    bool reupload = false;

    // "SensitiveFlagMerge(<state>, reupload: <bool>)"
    std::string toString() const;
};

// `applied`: the incoming row is written over the local one; `nowMillis`: the incoming updated
// time in epoch milliseconds.
SensitiveFlagMerge mergeSensitiveFlag(const IncomingSensitiveFlag& flag, bool applied,
                                      std::int64_t nowMillis, LegacyFlagRule rule,
                                      const SensitiveState& local);

struct RowWriteStamp {
    std::optional<std::string> deviceId;
    DateTime updatedAt;  // UTC
    std::int64_t version = 1;
};

RowWriteStamp writeStampFor(const SensitiveFlagMerge& merge,
                            const std::optional<std::string>& incomingDevice,
                            const DateTime& incomingUpdatedAt, std::int64_t incomingVersion,
                            const std::string& thisDeviceId, const DateTime& nowUtc);

}  // namespace kestrova::cloud_sync
