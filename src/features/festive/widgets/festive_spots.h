// Places in the window that the festive companions may use: perches where the bat hangs below
// (the editor tab strip) or peeks above (the capture bar), and spots where the cat naps (the
// composer column). Views register themselves; the companions' layer reads the live places and
// their areas when it runs. A destroyed view leaves the registry by itself.
#pragma once

#include <gtkmm/widget.h>

#include <cstdint>
#include <functional>
#include <optional>
#include <vector>

namespace kestrova::festive {

enum class BatPerchKind { hangBelow, peekAbove, sleepBelow };

// One perch of a drawn view (the inline folder rows of the note list): its key within the view
// and its area in the view's own coordinates.
struct BatPerchArea {
    std::int64_t key = 0;
    double x = 0, y = 0, w = 0, h = 0;
};
using BatPerchAreas = std::function<std::vector<BatPerchArea>()>;

struct BatPerch {
    Gtk::Widget* widget = nullptr;
    BatPerchKind kind = BatPerchKind::hangBelow;
    std::optional<std::int64_t> key{};  // set for a drawn view's perch
};

// Where the cat may sit (a view's top edge) or scratch (beside its inner side edge).
enum class CatSpotKind { nap, scratch };

// Registers `widget` until it is destroyed (registering it again changes its kind).
void registerBatPerch(Gtk::Widget& widget, BatPerchKind kind);
void registerCatSpot(Gtk::Widget& widget, CatSpotKind kind = CatSpotKind::nap);
// Told when a cat spot is offered or withdrawn (registered, shown, hidden or destroyed).
int listenCatSpots(std::function<void()> changed);
void unlistenCatSpots(int id);
// Registers the perches a drawn view lays out now, read whenever the bat looks for a perch or
// follows the one it is on; they leave with the view.
void registerDrawnBatPerches(Gtk::Widget& view, BatPerchKind kind, BatPerchAreas areas);
// The area a drawn view gives its perch `key` now, in the view's coordinates; none when gone.
std::optional<BatPerchArea> drawnBatPerchArea(Gtk::Widget* view, std::int64_t key);

// The registered places whose widgets are mapped now, in registration order (a drawn view's
// perches in its own order).
std::vector<BatPerch> mappedBatPerches();
std::vector<Gtk::Widget*> mappedCatSpots(CatSpotKind kind = CatSpotKind::nap);

}  // namespace kestrova::festive
