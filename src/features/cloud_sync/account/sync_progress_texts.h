// The texts of the sync progress views: the compact counts, the first-sync banner's lines and
// the header counter, from the sweep progress of the cloud icon's state.
#pragma once

#include <cstdint>
#include <optional>
#include <string>

#include "features/cloud_sync/engine/sync_state_notifiers.h"

namespace kestrova::cloud_account {

// 999, 1.5k, 12k, 10.0k for 9999.
std::string compactCount(std::int64_t n);

struct BannerTexts {
    std::string firstLine;
    std::string secondLine;
    std::optional<double> fraction;  // none: a bar without a value
};
// None while no sweep runs or fewer than 1000 rows are involved.
std::optional<BannerTexts> firstSyncBannerTexts(const cloud_sync::SyncIndicatorState& state);

struct CounterTexts {
    std::string iconName;
    std::string text;
    std::string accessibleLabel;
};
std::optional<CounterTexts> batchCounterTexts(const cloud_sync::SyncIndicatorState& state);

// Why the encryption password cannot change while `n` files exist only in the cloud.
std::string cloudOnlyFilesMessage(std::int64_t n);

}  // namespace kestrova::cloud_account
