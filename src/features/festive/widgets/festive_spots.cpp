/*
 * Keeps one process-wide list of the widgets that offer bat perches or cat spots, and answers
 * queries by walking it. Every registration goes through add, which also ties the entries to the
 * widget's destruction, so the raw pointers leave the list with their widgets. Changes to cat
 * spots are pushed to listeners, while bat perches are only read when asked for.
 */
#include "features/festive/widgets/festive_spots.h"

#include <algorithm>
#include <map>

namespace kestrova::festive {
namespace {

// A widget may hold two entries, one perch and one cat spot, told apart by cat. kind counts only
// for perches and spot only for cat spots; empty areas mean the widget as a whole is the perch.
struct Place {
    Gtk::Widget* widget;
    BatPerchKind kind;
    bool cat;
    CatSpotKind spot = CatSpotKind::nap;
    BatPerchAreas areas{};
};

// Main thread only, like the widgets themselves; never destroyed, since widgets may outlive
// the process's static objects.
std::vector<Place>& places() {
    static auto* all = new std::vector<Place>;
    return *all;
}

std::map<int, std::function<void()>>& catListeners() {
    static auto* all = new std::map<int, std::function<void()>>;
    return *all;
}

void catSpotsChanged() {
    const auto listeners = catListeners();  // a listener may stop listening while told
    for (const auto& [id, fn] : listeners) {
        fn();
    }
}

void* forgetWidget(void* data) {
    auto& all = places();
    // Looked up before the erase, which removes the answer; listeners are told after it, so they
    // no longer find the dying widget.
    const bool cat = std::any_of(all.begin(), all.end(),
                                 [data](const Place& p) { return p.widget == data && p.cat; });
    all.erase(
        std::remove_if(all.begin(), all.end(), [data](const Place& p) { return p.widget == data; }),
        all.end());
    if (cat) {
        catSpotsChanged();
    }
    return nullptr;
}

void add(Gtk::Widget& widget, BatPerchKind kind, bool cat, CatSpotKind spot = CatSpotKind::nap,
         BatPerchAreas areas = {}) {
    auto& all = places();
    all.erase(std::remove_if(all.begin(), all.end(),
                             [&](const Place& p) { return p.widget == &widget && p.cat == cat; }),
              all.end());
    // Registering again moves the entry to the end, and with it its place in the query results.
    all.push_back({&widget, kind, cat, spot, std::move(areas)});
    // One notification per widget, whatever it was registered as: it forgets every entry.
    widget.remove_destroy_notify_callback(&widget);
    widget.add_destroy_notify_callback(&widget, &forgetWidget);
}

}  // namespace

void registerBatPerch(Gtk::Widget& widget, BatPerchKind kind) {
    add(widget, kind, false);
}

void registerCatSpot(Gtk::Widget& widget, CatSpotKind kind) {
    add(widget, BatPerchKind::hangBelow, true, kind);
    widget.signal_map().connect(&catSpotsChanged);
    widget.signal_unmap().connect(&catSpotsChanged);
    catSpotsChanged();
}

int listenCatSpots(std::function<void()> changed) {
    static int next = 0;
    // Ids start at 1 and are not reused. The function must not be empty, as it is called without a
    // check.
    catListeners()[++next] = std::move(changed);
    return next;
}

void unlistenCatSpots(int id) {
    catListeners().erase(id);
}

void registerDrawnBatPerches(Gtk::Widget& view, BatPerchKind kind, BatPerchAreas areas) {
    add(view, kind, false, CatSpotKind::nap, std::move(areas));
}

std::optional<BatPerchArea> drawnBatPerchArea(Gtk::Widget* view, std::int64_t key) {
    for (const Place& p : places()) {
        if (p.widget == view && !p.cat && p.areas) {
            // areas runs while the list is being walked, so it must not register or destroy
            // places.
            for (const BatPerchArea& a : p.areas()) {
                if (a.key == key) {
                    return a;
                }
            }
        }
    }
    return std::nullopt;
}

std::vector<BatPerch> mappedBatPerches() {
    std::vector<BatPerch> out;
    for (const Place& p : places()) {
        if (p.cat || !p.widget->get_mapped()) {
            continue;
        }
        if (!p.areas) {
            // No key is set, which marks the whole widget as the perch.
            out.push_back({p.widget, p.kind});
            continue;
        }
        for (const BatPerchArea& a : p.areas()) {
            out.push_back({p.widget, p.kind, a.key});
        }
    }
    return out;
}

std::vector<Gtk::Widget*> mappedCatSpots(CatSpotKind kind) {
    std::vector<Gtk::Widget*> out;
    for (const Place& p : places()) {
        if (p.cat && p.spot == kind && p.widget->get_mapped()) {
            out.push_back(p.widget);
        }
    }
    return out;
}

}  // namespace kestrova::festive
