/*
 * Builds the import's callbacks on one shared insights repository. Each callback is a plain lambda
 * that starts a coroutine and passes it the repository pointer by value, so the running work holds
 * its own share of it.
 */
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

Task<std::optional<std::int64_t>> citedSource(std::shared_ptr<InsightsRepository> repository,
                                              std::int64_t insightId, int n) {
    auto reading = repository->getSources(insightId);
    for (const auto& source : co_await std::move(reading)) {
        // The first source with the number wins, in the order the repository returns them; a
        // number nobody holds ends in nullopt.
        if (source.sourceCitationNumber == n) {
            co_return source.id;
        }
    }
    co_return std::nullopt;
}

}  // namespace

thought_editor::InsightSourcePorts insightSourcePortsOver(
    std::shared_ptr<InsightsRepository> repository) {
    thought_editor::InsightSourcePorts ports;
    // The lambda must not be a coroutine itself: its captures would live in the callable and not
    // in the coroutine's frame, and would be lost with it.
    ports.ensureCitationNumber = [repository](std::int64_t sourceId) {
        return ensureNumber(repository, sourceId);
    };
    ports.markSourceIngested = [repository](std::int64_t sourceId) {
        return markIngested(repository, sourceId);
    };
    ports.citedSource = [repository](std::int64_t insightId, int n) {
        return citedSource(repository, insightId, n);
    };
    return ports;
}

}  // namespace kestrova::notes
