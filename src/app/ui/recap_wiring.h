// Where the recaps plug into the app: the notes data layer's recorder, the shell's aggregation
// pass, and the values an account change must drop.
#pragma once

#include <functional>
#include <memory>
#include <set>
#include <vector>

#include <gtkmm/overlay.h>
#include <gtkmm/widget.h>

#include "app/router/app_router.h"

#include "app/root/root_ports.h"
#include "app/widgets/app_header_layout.h"
#include "core/state/providers.h"

namespace kestrova::app {

// The recorder the notes repositories are built with.
std::vector<ProviderOverride> recapContainerOverrides();
// The shell's recap pass: the aggregation service's ensureRecentCards.
void connectRecapAggregation(RootServices& services, ProviderContainer& container);
// Stops a running recap pass before the database closes, and waits for it (one card at most);
// no pass starts after it.
void stopRecapsOnExit(ProviderContainer& container);
// No card or chart series of the previous account stays on screen.
void invalidateRecapsForAccountChange(ProviderContainer& container);

// The header's recap badges (day and month), for AppHeaderActionsPorts::recapBadges.
std::function<std::unique_ptr<Gtk::Widget>(const std::set<RecapPeriodKind>&)> recapBadgesPort(
    ProviderContainer& container);
// The settings' "Recaps" page: the history screen, whose back closes the page.
std::unique_ptr<Gtk::Widget> makeRecapHistoryPage(ProviderContainer& container);
// A recap card shown over the frame closes when the app goes to another screen (a note chosen in
// a finder opened over the card), which would open under it with the keyboard held in the card.
[[nodiscard]] RouterListener closeRecapCardsOnNavigation(Gtk::Overlay& frame);

}  // namespace kestrova::app
