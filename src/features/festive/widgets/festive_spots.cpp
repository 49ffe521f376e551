#include "features/festive/widgets/festive_spots.h"

#include <algorithm>

namespace kestrova::festive {
namespace {

struct Place {
    Gtk::Widget* widget;
    BatPerchKind kind;
    bool cat;
    BatPerchAreas areas{};
};

// Main thread only, like the widgets themselves; never destroyed, since widgets may outlive
// the process's static objects.
std::vector<Place>& places() {
    static auto* all = new std::vector<Place>;
    return *all;
}

void* forgetWidget(void* data) {
    auto& all = places();
    all.erase(
        std::remove_if(all.begin(), all.end(), [data](const Place& p) { return p.widget == data; }),
        all.end());
    return nullptr;
}

void add(Gtk::Widget& widget, BatPerchKind kind, bool cat, BatPerchAreas areas = {}) {
    auto& all = places();
    all.erase(std::remove_if(all.begin(), all.end(),
                             [&](const Place& p) { return p.widget == &widget && p.cat == cat; }),
              all.end());
    all.push_back({&widget, kind, cat, std::move(areas)});
    // One notification per widget, whatever it was registered as: it forgets every entry.
    widget.remove_destroy_notify_callback(&widget);
    widget.add_destroy_notify_callback(&widget, &forgetWidget);
}

}  // namespace

void registerBatPerch(Gtk::Widget& widget, BatPerchKind kind) {
    add(widget, kind, false);
}

void registerDrawnBatPerches(Gtk::Widget& view, BatPerchKind kind, BatPerchAreas areas) {
    add(view, kind, false, std::move(areas));
}

std::optional<BatPerchArea> drawnBatPerchArea(Gtk::Widget* view, std::int64_t key) {
    for (const Place& p : places()) {
        if (p.widget == view && !p.cat && p.areas) {
            for (const BatPerchArea& a : p.areas()) {
                if (a.key == key) {
                    return a;
                }
            }
        }
    }
    return std::nullopt;
}

void registerCatSpot(Gtk::Widget& widget) {
    add(widget, BatPerchKind::hangBelow, true);
}

std::vector<BatPerch> mappedBatPerches() {
    std::vector<BatPerch> out;
    for (const Place& p : places()) {
        if (p.cat || !p.widget->get_mapped()) {
            continue;
        }
        if (!p.areas) {
            out.push_back({p.widget, p.kind});
            continue;
        }
        for (const BatPerchArea& a : p.areas()) {
            out.push_back({p.widget, p.kind, a.key});
        }
    }
    return out;
}

std::vector<Gtk::Widget*> mappedCatSpots() {
    std::vector<Gtk::Widget*> out;
    for (const Place& p : places()) {
        if (p.cat && p.widget->get_mapped()) {
            out.push_back(p.widget);
        }
    }
    return out;
}

}  // namespace kestrova::festive
