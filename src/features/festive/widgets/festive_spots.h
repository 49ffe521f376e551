// Places in the window that the festive companions may use: perches where the bat hangs below
// (the editor tab strip) or peeks above (the capture bar), and spots where the cat naps (the
// composer column). Views register themselves; the companions' layer reads the live places and
// their areas when it runs. A destroyed view leaves the registry by itself.
#pragma once

#include <gtkmm/widget.h>

#include <functional>
#include <vector>

namespace kestrova::festive {

enum class BatPerchKind { hangBelow, peekAbove, sleepBelow };

struct BatPerch {
    Gtk::Widget* widget = nullptr;
    BatPerchKind kind = BatPerchKind::hangBelow;
};

// Where the cat may sit (a view's top edge) or scratch (beside its inner side edge).
enum class CatSpotKind { nap, scratch };

// Registers `widget` until it is destroyed (registering it again changes its kind).
void registerBatPerch(Gtk::Widget& widget, BatPerchKind kind);
void registerCatSpot(Gtk::Widget& widget, CatSpotKind kind = CatSpotKind::nap);
// Told when a cat spot is offered or withdrawn (registered, shown, hidden or destroyed).
int listenCatSpots(std::function<void()> changed);
void unlistenCatSpots(int id);

// The registered places whose widgets are mapped now, in registration order.
std::vector<BatPerch> mappedBatPerches();
std::vector<Gtk::Widget*> mappedCatSpots(CatSpotKind kind = CatSpotKind::nap);

}  // namespace kestrova::festive
