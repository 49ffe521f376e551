// The home screen's doors to the star map: the launcher icon the star map's wiring paints (a
// stock icon until it has), the backdrop it glows under the empty start pane, and the launch
// sequence shared by the rail, the sidebar and the start pane.
#pragma once

#include <gtkmm/widget.h>

#include <functional>
#include <memory>
#include <optional>

#include "core/async/lifetime_guard.h"
#include "core/state/provider_container.h"
#include "core/state/providers.h"
#include "features/home_screen/services/start_pane_hosts.h"

namespace kestrova::home {

// The passive star map under the start pane, and its lean while the map opens.
class StarMapBackdropPiece {
  public:
    virtual ~StarMapBackdropPiece() = default;
    virtual Gtk::Widget& widget() = 0;
    virtual void setLaunching(bool launching) = 0;
};

struct StarMapPieces {
    // The painted launcher icon of `size` in the colour of the text around it.
    std::function<std::unique_ptr<Gtk::Widget>(double size)> icon;
    std::function<std::unique_ptr<StarMapBackdropPiece>()> backdrop;
};

class StarMapPiecesNotifier : public Notifier<StarMapPieces> {
  public:
    StarMapPieces build() override { return {}; }
    void set(StarMapPieces pieces) { setState(std::move(pieces)); }
};

// Set by the star map's wiring when it starts; screens built afterwards place its pieces.
inline const auto starMapPiecesProvider =
    NotifierProvider<StarMapPiecesNotifier>({.name = "starMapPiecesProvider"});

// The launcher icon of `size`, or a stock night-sky icon when the star map has not set one.
std::unique_ptr<Gtk::Widget> makeStarMapIcon(ProviderContainer& container, double size);

// `box` in window coordinates; none while it is not placed in a window.
std::optional<StarMapLaunchBox> launchBoxOf(Gtk::Widget& box);

// One launch at a time: a tap while one is under way does nothing. The route opens 140 ms after
// the tap (the start pane's content fades meanwhile) and the mark clears 700 ms after that.
class StarMapLaunchSequence {
  public:
    // Measures `box`, then opens the map through `host`; `opening` runs just before the route
    // opens, `settled` 700 ms later, `closed` once the map has gone again. False when a launch
    // is already under way.
    bool launch(Gtk::Widget& box, std::shared_ptr<StarMapStartHost> host,
                std::function<void()> settled = {}, std::function<void()> closed = {});
    bool underWay() const { return underWay_; }

  private:
    bool underWay_ = false;
    LifetimeGuard lifetime_;
};

}  // namespace kestrova::home
