#include "app/ui/recap_wiring.h"

#include "features/recaps/providers/recap_providers.h"
#include "notes/providers/repository_providers.h"

namespace kestrova::app {

std::vector<ProviderOverride> recapContainerOverrides() {
    return {notes::recapMetricsRecorderProvider.overrideWith(
        [](Ref& ref) { return recaps::makeRecapMetricsRecorder(ref); })};
}

void connectRecapAggregation(RootServices& services, ProviderContainer& container) {
    services.runRecapAggregation = [&container]() -> Task<void> {
        return container.read(recaps::recapAggregationServiceProvider)->ensureRecentCards();
    };
}

void invalidateRecapsForAccountChange(ProviderContainer& container) {
    recaps::invalidateRecapAccountValues(container);
}

}  // namespace kestrova::app
