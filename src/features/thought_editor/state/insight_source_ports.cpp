#include "features/thought_editor/state/insight_source_ports.h"

namespace kestrova::notes {

namespace {

// Coroutines over the held repository: the port's callable may be gone before they finish.
Task<int> ensureNumber(std::shared_ptr<InsightsRepository> repository, std::int64_t sourceId) {
    co_return co_await repository->ensureCitationNumber(sourceId);
}

Task<void> markIngested(std::shared_ptr<InsightsRepository> repository, std::int64_t sourceId) {
    co_await repository->markIngested(sourceId);
}

}  // namespace

thought_editor::InsightSourcePorts insightSourcePortsOver(
    std::shared_ptr<InsightsRepository> repository) {
    thought_editor::InsightSourcePorts ports;
    ports.ensureCitationNumber = [repository](std::int64_t sourceId) {
        return ensureNumber(repository, sourceId);
    };
    ports.markSourceIngested = [repository](std::int64_t sourceId) {
        return markIngested(repository, sourceId);
    };
    return ports;
}

}  // namespace kestrova::notes
