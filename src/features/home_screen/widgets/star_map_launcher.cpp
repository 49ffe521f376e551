/*
 * Builds the star map's launcher icon and runs its timed opening. launch() measures the tapped box
 * with launchBoxOf(), waits 140 ms, opens the map through the host, and accepts the next launch
 * 700 ms later, 840 ms after the tap.
 */
#include "features/home_screen/widgets/star_map_launcher.h"

#include <glibmm/main.h>
#include <gtkmm/image.h>

#include "core/state/provider_container.h"

namespace kestrova::home {

std::unique_ptr<Gtk::Widget> makeStarMapIcon(ProviderContainer& container, double size) {
    const StarMapPieces pieces = container.read(starMapPiecesProvider);
    if (pieces.icon) {
        // An icon function that returns null also falls through to the stock icon.
        if (auto icon = pieces.icon(size)) {
            return icon;
        }
    }
    auto image = std::make_unique<Gtk::Image>();
    image->set_from_icon_name("weather-clear-night-symbolic", Gtk::ICON_SIZE_BUTTON);
    // The pixel size overrides the button size given above; a fraction is cut off, so 22.5 gives
    // 22.
    image->set_pixel_size(static_cast<int>(size));
    return image;
}

std::optional<StarMapLaunchBox> launchBoxOf(Gtk::Widget& box) {
    auto* top = box.get_toplevel();
    // get_toplevel() returns the topmost ancestor even when that is no window, hence the second
    // test.
    if (top == nullptr || !top->get_is_toplevel() || !box.get_realized()) {
        return std::nullopt;
    }
    int x = 0;
    int y = 0;
    if (!box.translate_coordinates(*top, 0, 0, x, y)) {
        return std::nullopt;
    }
    const double w = box.get_allocated_width();
    const double h = box.get_allocated_height();
    if (w <= 1 || h <= 1) {
        return std::nullopt;  // not laid out: the map opens with its plain fade
    }
    return StarMapLaunchBox{double(x), double(y), w, h};
}

bool StarMapLaunchSequence::launch(Gtk::Widget& box, std::shared_ptr<StarMapStartHost> host,
                                   std::function<void()> settled, std::function<void()> closed) {
    if (underWay_ || !host) {
        return false;
    }
    underWay_ = true;
    // Measured at the tap: the box may fade or move before the route opens.
    const std::optional<StarMapLaunchBox> origin = launchBoxOf(box);
    // The one-shot timers are not disconnected on destruction, so each callback tests the token
    // before using `this`. If the sequence dies within the first 140 ms, the map does not open.
    const LifetimeToken token = lifetime_.token();
    Glib::signal_timeout().connect_once(
        [this, token, host, origin, settled, closed] {
            if (!token.isAlive()) {
                return;
            }
            host->openStarMap(origin, [token, closed] {
                // Independent of underWay_: the map may close long after the 700 ms have passed.
                if (token.isAlive() && closed) {
                    closed();
                }
            });
            Glib::signal_timeout().connect_once(
                [this, token, settled] {
                    if (!token.isAlive()) {
                        return;
                    }
                    underWay_ = false;
                    if (settled) {
                        settled();
                    }
                },
                700);
        },
        140);
    return true;
}

}  // namespace kestrova::home
