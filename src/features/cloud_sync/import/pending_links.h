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

// Links per transaction. A first download places thousands of notes in their folders here, and
// each slice is a commit and a hop to the main loop and back: slices of 50 held the worker about
// 2 ms each, 134 commits and hops for a 10k-note download (≈0.29 s of the worker, and the worker
// idle between them); slices of 250 hold it about 7 ms (11 ms at most at a load of 10; 22 ms for
// slices of 500), so a user's read still never waits long behind one.
inline constexpr std::size_t kPendingLinkSlice = 250;

// Applies `links` in order and adds to `report`. A lookup that finds a sync id on more than one
// row throws. A parent that lies below the folder is not set (it would make a loop).
void applyPendingLinks(db::Session& session, std::span<const PendingLink> links,
                       PendingLinkReport& report);

}  // namespace kestrova::cloud_sync
