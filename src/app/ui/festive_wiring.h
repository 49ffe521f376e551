// The festive layer in the running app: its runtime (state, midnight refresh, friendship and its
// sync bridge), the cursed-note and cobweb reads that feed the note rows, and the bat layer in
// the frame's festive slot.
#pragma once

#include "core/async/task.h"

#include <gtkmm/widget.h>

#include <cstdint>
#include <memory>
#include <optional>
#include <vector>

#include "core/async/stream.h"
#include "core/state/provider_container.h"
#include "features/festive/festive_queries.h"

namespace kestrova::festive {
class FestiveRuntime;
class FestiveBatHost;
class FestiveBatColony;
class FestiveBlackCatCrossing;
class FestiveCatHost;
struct FestiveCatHostDeps;
}  // namespace kestrova::festive

namespace kestrova::app {

class FestiveWiring {
  public:
    explicit FestiveWiring(ProviderContainer& container);
    ~FestiveWiring();

    Gtk::Widget& batLayer();
    Gtk::Widget& blackCatLayer();
    Gtk::Widget& catLayer();
    Gtk::Widget& batColonyLayer();
    // The star map's Halloween sky; its toasts go to the window `frame` gives.
    void installSkyLayer(std::function<Gtk::Widget*()> frame);
    // The root's chore: starts the friendship's two-way bridge with its synced row.
    void startCompanionSync();
    // The settings page's friendship rows: the levels (bat, cat) and a card for one companion.
    std::pair<int, int> friendshipLevels() const;
    std::unique_ptr<Gtk::Widget> friendshipCard(bool bat, int level) const;
    // The bat's visit over the top of the settings page, decided once `preferencesLoaded` has
    // resolved.
    std::unique_ptr<Gtk::Widget> settingsBat(std::function<Task<void>()> preferencesLoaded) const;

  private:
    void onFestiveChanged();
    festive::FestiveCatHostDeps catDeps();

    ProviderContainer& container_;
    festive::FestiveClock clock_;
    std::unique_ptr<festive::FestiveRuntime> runtime_;
    std::unique_ptr<festive::FestiveBatHost> bats_;
    std::unique_ptr<festive::FestiveBlackCatCrossing> blackCat_;
    std::unique_ptr<festive::FestiveCatHost> cat_;
    std::unique_ptr<festive::FestiveBatColony> colony_;
    std::vector<ProviderSubscription> subscriptions_;
    std::optional<StreamSubscription> cursed_, cobwebs_, ghosts_;
    std::shared_ptr<std::vector<festive::HalloweenGhost>> ghostList_ =
        std::make_shared<std::vector<festive::HalloweenGhost>>();
    std::optional<std::int64_t> watchedDay_;
};

}  // namespace kestrova::app
