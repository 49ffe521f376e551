/*
 * Settles which sensitive flag a row ends up with and whether the result has to go back to the
 * cloud. fromJson reads the flag; resolve then serves a new row, and mergeSensitiveFlag one that
 * exists locally. The merge's `reupload` decides which stamp writeStampFor gives. Throughout,
 * three cases are kept apart: no flag, a flag with the change-time key, and a flag without it.
 */
#include "features/cloud_sync/import/sensitive_flag_merge.h"

#include <limits>

#include "features/cloud_sync/models/import_value_readers.h"

namespace kestrova::cloud_sync {
namespace {

std::string stateText(const SensitiveState& state) {
    return std::string("SensitiveFlagState(") + (state.isSensitive ? "true" : "false") + ", " +
           (state.changedAtMs ? std::to_string(*state.changedAtMs) : "null") + ")";
}

}  // namespace

IncomingSensitiveFlag IncomingSensitiveFlag::fromJson(const Json& data) {
    IncomingSensitiveFlag flag;
    if (!data.is_object()) {
        return flag;
    }
    const auto it = data.find("isSensitive");
    if (it == data.end() || it->is_null()) {
        return flag;
    }
    SensitiveState state;
    // Only true and the number 1 mean sensitive. Anything else that is not null, such as 2 or
    // "true", is still a flag, with the value false.
    state.isSensitive = (it->is_boolean() && it->get<bool>()) ||
                        (it->is_number() && !it->is_boolean() && it->get<double>() == 1.0);
    const auto changed = data.find("sensitiveChangedAt");
    // The key's presence counts, not its value: a null time still takes the path that compares
    // change times.
    flag.hasChangedAtKey = changed != data.end();
    if (flag.hasChangedAtKey) {
        state.changedAtMs = parseJsonInt(*changed);
    }
    flag.state = state;
    return flag;
}

SensitiveState IncomingSensitiveFlag::resolve(const IncomingSensitiveFlag& flag,
                                              std::int64_t nowMillis) {
    if (!flag.state) {
        return {};
    }
    if (flag.hasChangedAtKey || !flag.state->isSensitive) {
        return *flag.state;
    }
    // A sensitive flag from a sender without change times is dated now, so that later merges have
    // a time to compare.
    return {true, nowMillis};
}

std::string SensitiveFlagMerge::toString() const {
    return "SensitiveFlagMerge(" + stateText(state) +
           ", reupload: " + (reupload ? "true" : "false") + ")";
}

SensitiveFlagMerge mergeSensitiveFlag(const IncomingSensitiveFlag& flag, bool applied,
                                      std::int64_t nowMillis, LegacyFlagRule rule,
                                      const SensitiveState& local) {
    // The incoming row says nothing of the flag, so the local state stays. If that row is applied
    // and the local flag is set, the cloud copy lacks it and must be sent again.
    if (!flag.state) {
        return {local, applied && local.isSensitive};
    }
    const SensitiveState& incoming = *flag.state;
    if (flag.hasChangedAtKey) {
        // No time counts as -1, so a dated change, even at 0, beats an undated one. Incoming false
        // at 200 beats local true at 100; with equal times, or none on either side, true wins.
        const std::int64_t incomingAt = incoming.changedAtMs.value_or(-1);
        const std::int64_t localAt = local.changedAtMs.value_or(-1);
        SensitiveState merged;
        if (incomingAt > localAt) {
            merged = incoming;
        } else if (localAt > incomingAt) {
            merged = local;
        } else {
            merged.isSensitive = local.isSensitive || incoming.isSensitive;
            merged.changedAtMs = local.changedAtMs ? local.changedAtMs : incoming.changedAtMs;
        }
        return {merged, applied && merged != incoming};
    }
    bool mergedFlag = local.isSensitive;
    switch (rule) {
        case LegacyFlagRule::followRow:
            mergedFlag = applied ? incoming.isSensitive : local.isSensitive;
            break;
        case LegacyFlagRule::union_:
            mergedFlag = local.isSensitive || incoming.isSensitive;
            break;
        case LegacyFlagRule::keepLocal:
            mergedFlag = local.isSensitive;
            break;
    }
    // An unchanged flag keeps its local change time; only a flipped one is dated `nowMillis`.
    // Under union_, local false and incoming true give true at `nowMillis` with no upload, while
    // local true and incoming false keep the local state and ask for an upload if the row is
    // applied.
    const SensitiveState merged =
        mergedFlag == local.isSensitive ? local : SensitiveState{mergedFlag, nowMillis};
    return {merged, applied && mergedFlag != incoming.isSensitive};
}

// Incoming version 7 is kept as 7 with its own device and time, or becomes 8 under this device
// when the merge must go back up.
RowWriteStamp writeStampFor(const SensitiveFlagMerge& merge,
                            const std::optional<std::string>& incomingDevice,
                            const DateTime& incomingUpdatedAt, std::int64_t incomingVersion,
                            const std::string& thisDeviceId, const DateTime& nowUtc) {
    if (!merge.reupload) {
        return {incomingDevice, incomingUpdatedAt.toUtc(), incomingVersion};
    }
    // Versions come from other devices; the largest one must not overflow.
    const std::int64_t next = incomingVersion == std::numeric_limits<std::int64_t>::max()
                                  ? incomingVersion
                                  : incomingVersion + 1;
    return {thisDeviceId, nowUtc.toUtc(), next};
}

}  // namespace kestrova::cloud_sync
