// How many live notes each insight holds as its sources (notes pointing at it through
// `insight_id`), re-read after every change of the notes table. An insight whose sources are all
// deleted has no entry.
#pragma once

#include <cstdint>
#include <map>
#include <memory>

#include "core/state/providers.h"

namespace kestrova::notes {

using InsightSourceCounts = std::shared_ptr<const std::map<std::int64_t, int>>;

extern const StreamProvider<InsightSourceCounts> insightSourceCountsProvider;

}  // namespace kestrova::notes
