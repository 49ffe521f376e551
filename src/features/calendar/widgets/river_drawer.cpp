/*
 * Shows one row per river, with "Home" first, and rebuilds the rows when what they show has
 * changed. The drawer decides nothing itself: refresh() reads the view's inputs, active rivers and
 * expanded state, while clicks call back into the view, and a later refresh() shows the outcome.
 * The items computed last are compared with those the present rows were built from, so refresh()
 * can be called on every render of the grid at little cost.
 */
#include "features/calendar/widgets/river_drawer.h"

#include <gtkmm/drawingarea.h>
#include <gtkmm/image.h>
#include <gtkmm/label.h>

#include <cmath>

#include "design/widgets/cairo_effects.h"
#include "design/widgets/theme_runtime.h"
#include "features/calendar/logic/calendar_colors.h"
#include "features/calendar/widgets/week_calendar_view.h"

namespace kestrova::calendar {
namespace {

namespace dc = design::cairo;

// The drawing area is 4 px larger than the ring, and the path is pulled in by half the border so
// the stroke stays inside `size`. With size 14 and border 1.6 the centre is at 9, the path radius
// 6.2 and the outer edge 7, which leaves 2 px free all round. The caller has to put the managed
// widget into a container, which then owns it.
Gtk::DrawingArea* dot(const RiverDrawerItem& item, int size, double border) {
    auto* area = Gtk::make_managed<Gtk::DrawingArea>();
    area->set_size_request(size + 4, size + 4);
    area->set_valign(Gtk::ALIGN_CENTER);
    // The item is captured by value because the ring is drawn long after refresh() returns, when
    // items_ may have been refilled.
    area->signal_draw().connect([item, size, border](const Cairo::RefPtr<Cairo::Context>& cr) {
        const design::Argb color =
            item.visibleCount > 0 ? item.color : design::withOpacity(item.color, 0.25);
        const double r = size / 2.0;
        cr->arc(r + 2, r + 2, r - border / 2, 0, 2 * M_PI);
        if (item.isActive) {
            dc::setColor(cr, color);
            // The path is kept so the stroke below can follow the same circle.
            cr->fill_preserve();
        }
        cr->set_line_width(border);
        dc::setColor(cr, color);
        cr->stroke();
        return true;
    });
    return area;
}

}  // namespace

RiverDrawer::RiverDrawer(WeekCalendarView& view)
    : Gtk::Box(Gtk::ORIENTATION_VERTICAL, 6), view_(view) {
    set_name("calendar-river-drawer");
    set_border_width(8);
    toggle_.set_relief(Gtk::RELIEF_NONE);
    toggle_.set_halign(Gtk::ALIGN_START);
    toggle_.signal_clicked().connect([this] { view_.setDrawerExpanded(!view_.drawerExpanded()); });
    // With no horizontal scrolling the list has to fit the drawer's width, so long names are
    // ellipsized; many rows scroll vertically.
    scroller_.set_policy(Gtk::POLICY_NEVER, Gtk::POLICY_AUTOMATIC);
    scroller_.add(list_);
    pack_start(toggle_, Gtk::PACK_SHRINK);
    pack_start(scroller_, Gtk::PACK_EXPAND_WIDGET);
}

void RiverDrawer::refresh() {
    const bool expanded = view_.drawerExpanded();
    // A height of -1 leaves the height to the content and the parent.
    set_size_request(expanded ? 240 : 52, -1);
    toggle_.set_image_from_icon_name(expanded ? "pan-end-symbolic" : "pan-start-symbolic",
                                     Gtk::ICON_SIZE_BUTTON);
    toggle_.set_tooltip_text(expanded ? "Hide rivers" : "Show rivers");

    const auto& inputs = view_.inputs();
    const WeekSpan span = weekSpanOf(view_.zone(), inputs.weekStart, inputs.singleDay);
    // These point into the view's own entries and are used within this call alone.
    std::vector<const CalendarCommitmentEntry*> all;
    std::vector<const CalendarCommitmentEntry*> visible;
    for (const auto& e : inputs.entries) {
        all.push_back(&e);
        if (view_.activeRiverIds().contains(e.riverKey())) {
            visible.push_back(&e);
        }
    }
    // An inactive river has none of its entries in `visible`, so its second count is 0 and its
    // ring turns faint: five entries in a river switched off read "0 visible · 5 total".
    const auto total = countEntriesByRiver(all, view_.zone(), span);
    const auto shown = countEntriesByRiver(visible, view_.zone(), span);
    const auto count = [](const auto& map, const RiverKey& k) {
        // A river without entries in the span may be absent from the map and counts as 0.
        const auto it = map.find(k);
        return it == map.end() ? 0 : it->second;
    };
    const design::Argb primary = design::ThemeRuntime::instance().drawn().scheme.primary;
    items_.clear();
    // "Home" stands for the entries without a river, whose key is nullopt. Rows are built in this
    // same order, so row(i) belongs to items()[i].
    items_.push_back({"Home", std::nullopt, primary, view_.activeRiverIds().contains(std::nullopt),
                      count(total, std::nullopt), count(shown, std::nullopt)});
    for (const db::River& r : inputs.rivers) {
        items_.push_back({r.name, r.id, riverColor(r), view_.activeRiverIds().contains(r.id),
                          count(total, r.id), count(shown, r.id)});
    }

    // Rows are rebuilt only when what they show changed (the grid re-renders far more often).
    if (items_ == shownItems_ && expanded == shownExpanded_ && !rows_.empty()) {
        return;
    }
    shownItems_ = items_;
    shownExpanded_ = expanded;
    // The buttons belong to rows_, not to the list, so clearing rows_ destroys them. A pointer
    // obtained from row() is invalid after a rebuild.
    for (auto& row : rows_) {
        list_.remove(*row);
    }
    rows_.clear();
    for (const RiverDrawerItem& item : items_) {
        auto button = std::make_unique<Gtk::Button>();
        button->set_relief(Gtk::RELIEF_NONE);
        if (expanded) {
            auto* row = Gtk::make_managed<Gtk::Box>(Gtk::ORIENTATION_HORIZONTAL, 10);
            row->pack_start(*dot(item, 14, 1.6), Gtk::PACK_SHRINK);
            auto* texts = Gtk::make_managed<Gtk::Box>(Gtk::ORIENTATION_VERTICAL, 0);
            auto* name = Gtk::make_managed<Gtk::Label>();
            // A name holding "&" or "<" would otherwise break the markup.
            name->set_markup("<b>" + Glib::Markup::escape_text(item.label) + "</b>");
            name->set_xalign(0);
            name->set_ellipsize(Pango::ELLIPSIZE_END);
            auto* counts =
                Gtk::make_managed<Gtk::Label>(std::to_string(item.visibleCount) + " visible · " +
                                              std::to_string(item.totalCount) + " total");
            counts->set_xalign(0);
            counts->get_style_context()->add_class("dim-label");
            texts->pack_start(*name, Gtk::PACK_SHRINK);
            texts->pack_start(*counts, Gtk::PACK_SHRINK);
            row->pack_start(*texts, Gtk::PACK_EXPAND_WIDGET);
            auto* mark = Gtk::make_managed<Gtk::Image>();
            mark->set_from_icon_name(item.isActive ? "emblem-ok-symbolic" : "radio-symbolic",
                                     Gtk::ICON_SIZE_BUTTON);
            row->pack_end(*mark, Gtk::PACK_SHRINK);
            button->add(*row);
            button->set_margin_bottom(10);
        } else {
            // The strip has no room for text, so the name and counts move to the tooltip, such as
            // "Work: 3/5".
            button->add(*dot(item, 18, 1.8));
            button->set_tooltip_text(item.label + ": " + std::to_string(item.visibleCount) + "/" +
                                     std::to_string(item.totalCount));
            button->set_margin_top(6);
            button->set_margin_bottom(6);
        }
        // Copied because `item` refers to an element of items_, which the next refresh() clears.
        const RiverKey key = item.key;
        button->signal_clicked().connect([this, key] {
            // The list is rebuilt by the toggle; run it after this click has been handled.
            Glib::signal_idle().connect_once([this, key] { view_.toggleRiver(key); });
        });
        list_.pack_start(*button, Gtk::PACK_SHRINK);
        rows_.push_back(std::move(button));
    }
    // New GTK 3 widgets start hidden, so the rebuilt rows need this to appear.
    list_.show_all();
}

}  // namespace kestrova::calendar
