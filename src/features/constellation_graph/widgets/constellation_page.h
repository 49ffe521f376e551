// The star map page of the route "graph": the map over a black sky with its "Back" and "Home"
// buttons, the loading, error and empty states, and the focus trail that outlives the map.
#pragma once

#include <gtkmm/box.h>
#include <gtkmm/overlay.h>
#include <gtkmm/stack.h>

#include <functional>
#include <memory>
#include <optional>
#include <vector>

#include "core/state/provider_container.h"
#include "core/state/provider_subscription.h"
#include "design/widgets/chrome_widgets.h"
#include "features/constellation_graph/widgets/constellation_map.h"

namespace kestrova::constellation {

class ChromeEntrance;

struct ConstellationPageHost {
    std::function<bool()> canPop;
    std::function<void()> pop;
    std::function<void()> goHome;
    std::function<void()> goSettings;
    std::function<void(std::int64_t)> openNote;  // pushes "edit-thought" over the map
    std::function<void(Gtk::Widget&, const std::string&)> snackbar;
    // Opens the find sheet; null leaves "Search thoughts" disabled.
    std::function<void(std::function<void(std::optional<std::int64_t>)>)> find;
    std::function<std::unique_ptr<Gtk::Widget>()> loader;
};

class ConstellationPage : public Gtk::Overlay {
  public:
    ConstellationPage(ProviderContainer& container, ConstellationPageHost host, bool launched,
                      std::optional<std::int64_t> focusId);
    ~ConstellationPage() override;

    // The system back: steps the trail back before leaving.
    void back();
    void home();
    // A route change while the page stays.
    void setFocusId(std::optional<std::int64_t> focusId);
    ConstellationMap* map() { return map_.get(); }
    ConstellationFocusController& trail() { return *trail_; }

  protected:
    bool on_key_press_event(GdkEventKey* event) override;

  private:
    void rebuild();
    void showState(const std::string& name);

    ProviderContainer& container_;
    ConstellationPageHost host_;
    bool launched_;
    std::optional<std::int64_t> focusId_;
    std::shared_ptr<ConstellationFocusController> trail_ =
        std::make_shared<ConstellationFocusController>();
    Gtk::Stack body_;
    std::unique_ptr<Gtk::Widget> loader_;
    std::unique_ptr<Gtk::Widget> error_;
    std::unique_ptr<Gtk::Widget> storeError_;
    std::unique_ptr<Gtk::Widget> empty_;
    std::unique_ptr<ConstellationMap> map_;
    std::pair<const void*, bool> mapKey_{nullptr, false};
    std::unique_ptr<design::AppTransparentIconButton> backButton_, homeButton_;
    std::unique_ptr<design::AppTransparentIconButtonRow> headerRow_;
    // Enters shortly after the map opens; goes after the group it holds.
    std::unique_ptr<ChromeEntrance> header_;
    std::unique_ptr<Gtk::Box> headerGroup_;
    std::vector<ProviderSubscription> subscriptions_;
    std::shared_ptr<bool> alive_ = std::make_shared<bool>(true);
};

}  // namespace kestrova::constellation
