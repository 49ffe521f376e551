// Setting the links the import could not set while their target had not arrived: a folder's
// parent, a note's folder, a note's insight. Worker side; the service runs each slice of links
// in a transaction of its own. A link only ever changes its link column: nothing new to upload.
#pragma once

#include <cstdint>
#include <span>

#include "db/query/session.h"
#include "features/cloud_sync/import/import_pass.h"

namespace kestrova::cloud_sync {

struct PendingLinkReport {
    std::int64_t restored = 0;
    std::int64_t unresolved = 0;
    friend bool operator==(const PendingLinkReport&, const PendingLinkReport&) = default;
};

inline constexpr std::size_t kPendingLinkSlice = 50;

// Applies `links` in order and adds to `report`. A lookup that finds a sync id on more than one
// row throws. A parent that lies below the folder is not set (it would make a loop).
void applyPendingLinks(db::Session& session, std::span<const PendingLink> links,
                       PendingLinkReport& report);

}  // namespace kestrova::cloud_sync
