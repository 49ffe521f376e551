#include "app/ui/recap_wiring.h"

#include <gtkmm/box.h>

#include "app/router/app_router.h"
#include "core/async/run_until_complete.h"
#include "db/database_provider.h"
#include "features/recaps/providers/recap_providers.h"
#include "features/recaps/ui/recap_history_screen.h"
#include "features/recaps/widgets/recap_header_indicators.h"
#include "features/recaps/widgets/recap_sheet_barrier.h"
#include "features/settings_screen/ui/shell/settings_navigator.h"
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

void stopRecapsOnExit(ProviderContainer& container) {
    // Without a database no pass can have run or be asked for.
    if (!container.contains(databaseProvider)) {
        return;
    }
    // The service is built here when no pass has run yet, only to be stopped: a sync that ends
    // while the app closes still asks for a pass, and one started after this point would be
    // left half-way on the database worker when the app exits.
    std::shared_ptr<recaps::RecapAggregationService> service;
    try {
        service = container.read(recaps::recapAggregationServiceProvider);
    } catch (...) {
        return;
    }
    runUntilComplete(service->stopForExit());
}

void invalidateRecapsForAccountChange(ProviderContainer& container) {
    recaps::invalidateRecapAccountValues(container);
}

std::function<std::unique_ptr<Gtk::Widget>(const std::set<RecapPeriodKind>&)> recapBadgesPort(
    ProviderContainer& container) {
    return [&container](const std::set<RecapPeriodKind>& kinds) -> std::unique_ptr<Gtk::Widget> {
        std::set<recaps::RecapPeriodType> periods;
        for (const auto kind : kinds) {
            periods.insert(kind == RecapPeriodKind::day ? recaps::RecapPeriodType::day
                                                        : recaps::RecapPeriodType::month);
        }
        // The slot shows what it holds; the badges keep their own hidden state.
        auto slot = std::make_unique<Gtk::Box>();
        slot->pack_start(*Gtk::manage(new recaps::ui::RecapHeaderIndicators(container, periods)),
                         Gtk::PACK_SHRINK);
        return slot;
    };
}

std::unique_ptr<Gtk::Widget> makeRecapHistoryPage(ProviderContainer& container) {
    auto page = std::make_unique<recaps::ui::RecapHistoryScreen>(container, nullptr);
    auto* raw = page.get();
    page->setBack(
        [raw] { settings::settingsPageBack(*raw, [] { appRouter().goNamed("settings"); }); });
    return page;
}

RouterListener closeRecapCardsOnNavigation(Gtk::Overlay& frame) {
    return appRouter().addListener([&frame](const NavigationChange&) {
        for (Gtk::Widget* child : frame.get_children()) {
            if (auto* card = dynamic_cast<recaps::ui::RecapSheetBarrier*>(child)) {
                card->closeWithOpener();
            }
        }
    });
}

}  // namespace kestrova::app
