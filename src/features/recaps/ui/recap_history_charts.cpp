/*
 * Draws a bar chart of words per day, or of active and archived notes stacked per day, with a
 * value axis, period buttons and a line of detail about the chosen bar. The constructor settles
 * the scale first and then builds the widgets around two drawing areas, one for the axis and one
 * for the bars. Drawing and pointer handling go through the same placement calculation, so a
 * pointer position maps to the bar painted there. Picking a bar and stepping to another period are
 * both put off to an idle callback that first checks that the chart still exists.
 */
#include "features/recaps/ui/recap_history_charts.h"

#include <glibmm/main.h>
#include <gtkmm/scrolledwindow.h>

#include <algorithm>

#include "design/widgets/cairo_effects.h"
#include "features/recaps/models/recap_values.h"
#include "features/recaps/widgets/recap_style.h"

namespace kestrova::recaps::ui {

RecapBarChart::RecapBarChart(ChartBars bars, RecapChartKind kind, RecapChartInput input)
    : Gtk::Box(Gtk::ORIENTATION_VERTICAL, 6),
      bars_(std::move(bars)),
      kind_(kind),
      input_(std::move(input)) {
    set_name(kind_ == RecapChartKind::words ? "RecapWordChart" : "RecapStackChart");
    const auto& s = recapScheme();
    styleWidget(*this,
                "border-radius: 12px; padding: 10px; background-image: linear-gradient("
                "180deg, " +
                    cssColor(s.surfaceContainerHigh, 0.55) + ", " +
                    cssColor(s.surfaceContainer, 0.35) + ");");
    // The words chart scales by the primary value alone, while stacked bars need room for both
    // parts: 30 active and 12 archived notes make the scale cover 42.
    std::int64_t largest = 0;
    for (const auto& bar : bars_.bars) {
        largest = std::max(largest, kind_ == RecapChartKind::words ? bar.primary : bar.total());
    }
    maximum_ = niceMaximum(largest);
    // A words chart whose days are all 0 still gets drawn, with minimal bars, but a stack chart
    // without any notes shows the message instead. The early return leaves out the axis, the
    // drawing areas and the detail line, and no handlers are connected.
    if (bars_.bars.empty() || (kind_ == RecapChartKind::stack && largest <= 0)) {
        auto* empty = makeRecapLabel(
            kind_ == RecapChartKind::words ? "No word activity yet" : "No thought growth data yet",
            TextWeight::semiBold);
        empty->set_xalign(0.5);
        empty->set_halign(Gtk::ALIGN_CENTER);
        empty->set_valign(Gtk::ALIGN_CENTER);
        pack_start(*empty, Gtk::PACK_EXPAND_WIDGET);
        return;
    }
    // The 90-day range has no month or year to step through, so it gets neither buttons nor title.
    if (input_.range != RecapWordTrendRange::past90Days) {
        auto* header = Gtk::manage(new Gtk::Box(Gtk::ORIENTATION_HORIZONTAL));
        previous_ = Gtk::manage(new Gtk::Button());
        previous_->set_image_from_icon_name("go-previous-symbolic", Gtk::ICON_SIZE_MENU);
        previous_->set_relief(Gtk::RELIEF_NONE);
        previous_->set_tooltip_text("Previous");
        previous_->set_sensitive(bars_.previousEnabled);
        previous_->signal_clicked().connect([this] { step(-1); });
        next_ = Gtk::manage(new Gtk::Button());
        next_->set_image_from_icon_name("go-next-symbolic", Gtk::ICON_SIZE_MENU);
        next_->set_relief(Gtk::RELIEF_NONE);
        next_->set_tooltip_text("Next");
        next_->set_sensitive(bars_.nextEnabled);
        next_->signal_clicked().connect([this] { step(1); });
        auto* title = makeRecapLabel(bars_.title, TextWeight::bold);
        title->set_xalign(0.5);
        title->set_halign(Gtk::ALIGN_CENTER);
        header->pack_start(*previous_, Gtk::PACK_SHRINK);
        header->pack_start(*title, Gtk::PACK_EXPAND_WIDGET);
        header->pack_end(*next_, Gtk::PACK_SHRINK);
        pack_start(*header, Gtk::PACK_SHRINK);
    }
    auto* row = Gtk::manage(new Gtk::Box(Gtk::ORIENTATION_HORIZONTAL, 8));
    axis_.set_size_request(40, -1);
    // Passing false connects the handler ahead of the widget's default draw handler.
    axis_.signal_draw().connect(sigc::mem_fun(*this, &RecapBarChart::drawAxis), false);
    row->pack_start(axis_, Gtk::PACK_SHRINK);
    auto* scroller = Gtk::manage(new Gtk::ScrolledWindow());
    scroller->set_policy(Gtk::POLICY_AUTOMATIC, Gtk::POLICY_NEVER);
    // A drawing area does not receive motion or button events unless they are asked for, and
    // picking a bar depends on both.
    area_.add_events(Gdk::POINTER_MOTION_MASK | Gdk::BUTTON_PRESS_MASK);
    area_.signal_draw().connect(sigc::mem_fun(*this, &RecapBarChart::drawBars), false);
    area_.signal_size_allocate().connect([this, scroller](Gtk::Allocation&) {
        // A row too wide for the area keeps its bars' width and scrolls.
        const auto place =
            placeBars(bars_.bars.size(), bars_.barWidth, scroller->get_allocated_width());
        const int wanted = place.scrolls ? static_cast<int>(std::ceil(place.rowWidth)) : -1;
        int width = 0, height = 0;
        area_.get_size_request(width, height);
        // Setting a size request queues another layout pass, which ends up here again, so the
        // request is changed only when it differs. The value -1 withdraws an earlier request once
        // the bars fit.
        if (width != wanted) {
            area_.set_size_request(wanted, -1);
        }
    });
    const auto pick = [this](double x) {
        if (const auto index = barAt(x)) {
            setActiveIndexDeferred(*index);
        }
    };
    area_.signal_motion_notify_event().connect([pick](GdkEventMotion* e) {
        pick(e->x);
        // Returning false lets the event travel on to other handlers, so picking a bar does not
        // swallow it.
        return false;
    });
    area_.signal_button_press_event().connect([pick](GdkEventButton* e) {
        pick(e->x);
        return false;
    });
    area_.set_has_tooltip(true);
    area_.signal_query_tooltip().connect(
        [this](int x, int, bool, const Glib::RefPtr<Gtk::Tooltip>& tooltip) {
            const auto index = barAt(x);
            // Returning false shows no tooltip, which is the case left of the first bar and beyond
            // the last one.
            if (!index) {
                return false;
            }
            tooltip->set_text(barTooltip(*index));
            return true;
        });
    scroller->add(area_);
    row->pack_start(*scroller, Gtk::PACK_EXPAND_WIDGET);
    pack_start(*row, Gtk::PACK_EXPAND_WIDGET);

    auto* labels = Gtk::manage(new Gtk::Box(Gtk::ORIENTATION_HORIZONTAL));
    // The 40 pixels of the axis plus the row's spacing of 8, so the first label starts where the
    // bars' area does.
    labels->set_margin_start(48);
    labels->pack_start(*makeRecapLabel(bars_.firstLabel, TextWeight::normal, 0.8),
                       Gtk::PACK_EXPAND_WIDGET);
    labels->pack_end(*makeRecapLabel(bars_.lastLabel, TextWeight::normal, 0.8), Gtk::PACK_SHRINK);
    pack_start(*labels, Gtk::PACK_SHRINK);
    // The two colors and opacities repeat those of the segments in drawBars and have to be changed
    // together with them.
    if (kind_ == RecapChartKind::stack) {
        auto* legend = Gtk::manage(new Gtk::Box(Gtk::ORIENTATION_HORIZONTAL, 12));
        legend->pack_start(*makeRecapLabel("● Active", TextWeight::bold, 0.85,
                                           design::withOpacity(s.primary, 0.9)),
                           Gtk::PACK_SHRINK);
        legend->pack_start(*makeRecapLabel("● Archived", TextWeight::bold, 0.85,
                                           design::withOpacity(s.tertiaryOrSecondary(), 0.86)),
                           Gtk::PACK_SHRINK);
        pack_start(*legend, Gtk::PACK_SHRINK);
    }
    detail_ = makeRecapLabel("", TextWeight::normal, 0.9);
    detail_->set_lines(3);
    detail_->set_ellipsize(Pango::ELLIPSIZE_END);
    pack_start(*detail_, Gtk::PACK_SHRINK);
    // Has to come after detail_ is created, since updateDetail returns without doing anything
    // while there is no label.
    updateDetail();
}

// Until the user picks a bar the default one counts as active. A stored pick is limited to the
// last bar, so 12 with only 7 bars gives 6. For an empty chart the result is 0, which is not a
// valid index, so callers check for bars themselves or do not index with it.
std::size_t RecapBarChart::activeBar() const {
    if (bars_.bars.empty()) {
        return 0;
    }
    const std::size_t index = active_.value_or(defaultActiveBar(bars_.bars));
    return std::min(index, bars_.bars.size() - 1);
}

BarPlacement RecapBarChart::placement() const {
    return placeBars(bars_.bars.size(), bars_.barWidth, area_.get_allocated_width());
}

std::optional<std::size_t> RecapBarChart::barAt(double x) const {
    const auto place = placement();
    if (bars_.bars.empty() || place.step <= 0 || x < place.firstX) {
        return std::nullopt;
    }
    // With firstX 4 and step 10, x = 27 gives 2.3 and so bar 2. A whole step belongs to its bar,
    // including whatever space follows the bar itself. The test against firstX above also matters
    // for the cast, since converting a negative double to an unsigned type is undefined.
    const auto index = static_cast<std::size_t>((x - place.firstX) / place.step);
    return index < bars_.bars.size() ? std::optional(index) : std::nullopt;
}

std::string RecapBarChart::barTooltip(std::size_t index) const {
    if (index >= bars_.bars.size()) {
        return {};
    }
    const auto& bar = bars_.bars[index];
    const std::string day = longDateLabel(bar.day) + ": ";
    return kind_ == RecapChartKind::words ? day + std::to_string(bar.primary) + " words"
                                          : day + std::to_string(bar.primary) + " active, " +
                                                std::to_string(bar.secondary) + " archived";
}

// The redraw and the new label text happen outside the pointer event that caused them. Comparing
// with an empty active_ counts as different, so pointing at the default bar stores it as a real
// pick.
void RecapBarChart::setActiveIndexDeferred(std::size_t index) {
    if (active_ == index) {
        return;
    }
    Glib::signal_idle().connect_once(
        [this, index, alive = std::weak_ptr<char>(alive_)] {
            // Several motion events can queue callbacks before the first one runs. Two for the
            // same bar both pass the test above, and the second then finds nothing left to do
            // here. The weak pointer keeps the callback from using a chart that has been destroyed
            // in the meantime.
            if (alive.lock() && active_ != index) {
                active_ = index;
                updateDetail();
                area_.queue_draw();
            }
        },
        Glib::PRIORITY_DEFAULT_IDLE);
}

void RecapBarChart::step(int direction) {
    // After the click: the host rebuilds its charts for the new period, this one and its button
    // with them, so the pick must not run inside the button's own handler.
    Glib::signal_idle().connect_once([this, direction, alive = std::weak_ptr<char>(alive_)] {
        if (!alive.lock()) {
            return;
        }
        // Clears the pick, so that an index chosen in one period does not carry over to the next.
        active_.reset();
        // Local copies, because the call may destroy this chart and the input_ that holds the
        // callbacks while the callback is still running. Nothing uses a member after the call.
        const auto pickMonth = input_.pickMonth;
        const auto pickYear = input_.pickYear;
        if (input_.range == RecapWordTrendRange::eachMonth) {
            if (pickMonth) {
                pickMonth(bars_.shownMonth.addMonths(direction));
            }
        } else if (pickYear) {
            // Any range other than by month steps by year: a shown year of 2023 and direction -1
            // ask for 2022.
            pickYear(bars_.shownYear + direction);
        }
    });
}

void RecapBarChart::updateDetail() {
    if (!detail_ || bars_.bars.empty()) {
        return;
    }
    // The check for empty bars above is what makes this index valid, as activeBar returns 0 even
    // when there is no bar.
    const auto& bar = bars_.bars[activeBar()];
    std::string text = longDateLabel(bar.day) + "\n";
    if (kind_ == RecapChartKind::words) {
        text += "Words added: " + std::to_string(bar.primary);
    } else {
        text += "Active: " + std::to_string(bar.primary) +
                " • Archived: " + std::to_string(bar.secondary) +
                " • Total: " + std::to_string(bar.total());
    }
    detail_->set_text(text);
}

bool RecapBarChart::drawAxis(const Cairo::RefPtr<Cairo::Context>& cr) {
    const auto& s = recapScheme();
    const double h = axis_.get_allocated_height();
    design::cairo::setColor(cr, design::withOpacity(s.onSurface, 0.7));
    cr->set_font_size(10);
    // The middle label is half the maximum, rounded for printing because an odd maximum such as 25
    // would give 12.5.
    const std::string texts[] = {std::to_string(maximum_),
                                 std::to_string(roundHalfAwayFromZero(maximum_ / 2.0)), "0"};
    // These are baselines, not top edges: 10 leaves room for the top text at font size 10, and h -
    // 2 keeps the 0 inside the area.
    const double ys[] = {10, h / 2 + 4, h - 2};
    for (int i = 0; i < 3; ++i) {
        Cairo::TextExtents ext;
        cr->get_text_extents(texts[i], ext);
        // Subtracting the text's advance from the axis width of 40 aligns the numbers at the right
        // edge.
        cr->move_to(40 - ext.x_advance, ys[i]);
        cr->show_text(texts[i]);
    }
    return true;
}

bool RecapBarChart::drawBars(const Cairo::RefPtr<Cairo::Context>& cr) {
    const auto& s = recapScheme();
    const double w = area_.get_allocated_width();
    const double h = area_.get_allocated_height();
    design::cairo::roundedRect(cr, 0, 0, w, h, 10);
    // Everything drawn after this, grid lines and bars alike, is cut off at the rounded corners.
    cr->clip();
    design::cairo::setColor(cr, design::withOpacity(s.outlineVariant, 0.28));
    for (const double y : {0.0, std::floor(h / 2), h - 1}) {
        cr->rectangle(0, y, w, 1);
    }
    cr->fill();
    const auto place = placement();
    const std::size_t active = activeBar();
    // At least 1, so the divisions below stay defined if the maximum is 0.
    const double top = static_cast<double>(std::max<std::int64_t>(maximum_, 1));
    for (std::size_t i = 0; i < bars_.bars.size(); ++i) {
        const auto& bar = bars_.bars[i];
        const double x = place.firstX + place.step * static_cast<double>(i);
        const double bw = place.barWidth;
        const bool isActive = i == active;
        if (kind_ == RecapChartKind::words) {
            const double fraction = std::clamp(static_cast<double>(bar.primary) / top, 0.0, 1.0);
            // With h = 200 and top = 100, a value of 25 gives 50 pixels. Small values are raised
            // to 2 pixels, and a day with 0 words also gets a 2 pixel bar, so each day stays
            // visible.
            const double bh = bar.primary > 0 ? std::max(h * fraction, 2.0) : 2.0;
            // Runs from the bottom of the area to the top of this bar, so short and tall bars both
            // show the full change of color.
            auto gradient = Cairo::LinearGradient::create(0, h, 0, h - bh);
            const auto bottom = design::withOpacity(s.primary, isActive ? 0.98 : 0.84);
            const auto topColor = design::withOpacity(i % 2 ? s.secondary : s.tertiaryOrSecondary(),
                                                      isActive ? 0.88 : 0.70);
            gradient->add_color_stop_rgba(
                0, design::redOf(bottom) / 255.0, design::greenOf(bottom) / 255.0,
                design::blueOf(bottom) / 255.0, design::opacityOf(bottom));
            gradient->add_color_stop_rgba(
                1, design::redOf(topColor) / 255.0, design::greenOf(topColor) / 255.0,
                design::blueOf(topColor) / 255.0, design::opacityOf(topColor));
            design::cairo::roundedRect(cr, x, h - bh, bw, bh, std::min(4.0, bw / 2));
            cr->set_source(gradient);
            // Keeps the path so that the outline of the active bar can follow the same shape.
            cr->fill_preserve();
            if (isActive) {
                design::cairo::setColor(cr, design::withOpacity(s.onSurface, 0.35));
                cr->set_line_width(1);
                cr->stroke();
            }
            // For a bar that is not active the preserved path is still there, and without this it
            // would become part of the next shape.
            cr->begin_new_path();
            continue;
        }
        // A part with any notes is at least 1.5 pixels high, so 1 of 1000 at h = 200 shows up
        // although its share is only 0.2 pixels. A part without notes is exactly 0, which the
        // comparisons below rely on.
        const double archived =
            bar.secondary > 0
                ? std::max(h * std::clamp(static_cast<double>(bar.secondary) / top, 0.0, 1.0), 1.5)
                : 0;
        const double activeH =
            bar.primary > 0
                ? std::max(h * std::clamp(static_cast<double>(bar.primary) / top, 0.0, 1.0), 1.5)
                : 0;
        const double radius = std::min(3.0, bw / 2);
        // A day without notes gets a faint 2 pixel stub, so its place in the row can still be
        // seen.
        if (archived == 0 && activeH == 0) {
            design::cairo::setColor(cr, design::withOpacity(s.tertiaryOrSecondary(), 0.86 * 0.70));
            design::cairo::roundedRect(cr, x, h - 2, bw, 2, std::min(radius, 1.0));
            cr->fill();
        }
        if (archived > 0) {
            design::cairo::setColor(cr, design::withOpacity(s.tertiaryOrSecondary(), 0.86));
            design::cairo::roundedRect(cr, x, h - archived, bw, archived, radius);
            cr->fill();
        }
        if (activeH > 0) {
            design::cairo::setColor(cr, design::withOpacity(s.primary, 0.9));
            // The active part stands on top of the archived one. With h = 200, 50 archived and 80
            // active pixels, the archived part starts at y = 150 and the active part at y = 70.
            design::cairo::roundedRect(cr, x, h - archived - activeH, bw, activeH, radius);
            cr->fill();
            design::cairo::setColor(cr, design::withOpacity(0xFFFFFFFF, 0.45));
            // A translucent white line over the lowest pixel row of the active part, which sets it
            // off from the archived part beneath.
            cr->rectangle(x, h - archived - 1, bw, 1);
            cr->fill();
        }
        if (isActive) {
            design::cairo::setColor(cr, design::withOpacity(s.onSurface, 0.35));
            // The frame lies half a pixel outside the stack on each side and surrounds both parts
            // as one bar.
            design::cairo::roundedRect(cr, x - 0.5, h - archived - activeH - 0.5, bw + 1,
                                       archived + activeH + 1, 4);
            cr->set_line_width(1);
            cr->stroke();
        }
    }
    return true;
}

}  // namespace kestrova::recaps::ui
