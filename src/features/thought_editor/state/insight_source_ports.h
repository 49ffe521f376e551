// The editor's insight-source import over the insights repository: a dropped source's citation
// number and its ingest mark.
#pragma once

#include <memory>

#include "features/thought_editor/state/insight_source_import.h"
#include "notes/repositories/insights_repository.h"

namespace kestrova::notes {

thought_editor::InsightSourcePorts insightSourcePortsOver(
    std::shared_ptr<InsightsRepository> repository);

}  // namespace kestrova::notes
