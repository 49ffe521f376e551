// The month card's body: three slides (snapshot, rivers and momentum, database growth) in a
// paged stack with three dots under it.
#include <gtkmm/button.h>
#include <gtkmm/drawingarea.h>
#include <gtkmm/scrolledwindow.h>

#include <algorithm>
#include <cmath>

#include "design/widgets/cairo_effects.h"
#include "features/recaps/models/recap_chart_geometry.h"
#include "features/recaps/models/recap_sheet_texts.h"
#include "features/recaps/models/recap_values.h"
#include "features/recaps/widgets/recap_card_bodies.h"
#include "features/recaps/widgets/recap_month_pager.h"
#include "features/recaps/widgets/recap_style.h"

namespace kestrova::recaps::ui {

namespace {

std::string monthBoxCss(design::Argb color, double opacity, int radius) {
    return "border-radius: " + std::to_string(radius) +
           "px; padding: 10px; background-color: " + cssColor(color, opacity) + ";";
}

// One week: label, words and created at the right, and a rounded bar of words / scale.
Gtk::Widget* weekBarRow(const std::string& label, std::int64_t words, std::int64_t created,
                        std::int64_t scale) {
    const auto& s = recapScheme();
    auto* row = Gtk::manage(new Gtk::Box(Gtk::ORIENTATION_VERTICAL, 4));
    auto* line = Gtk::manage(new Gtk::Box(Gtk::ORIENTATION_HORIZONTAL, 6));
    line->pack_start(*makeRecapLabel(label, TextWeight::bold), Gtk::PACK_EXPAND_WIDGET);
    line->pack_end(
        *makeRecapLabel(std::to_string(words) + " words • " + std::to_string(created) + " created",
                        TextWeight::normal, 0.85, design::withOpacity(s.onSurface, 0.75)),
        Gtk::PACK_SHRINK);
    row->pack_start(*line, Gtk::PACK_SHRINK);
    auto* bar = Gtk::manage(new Gtk::DrawingArea());
    bar->set_size_request(-1, 8);
    // The scale must be above 0, which weeklyStrip sees to. With 300 words on a scale of 1200 the
    // share is 0.25, or 50 px of a 200 px bar.
    const double share =
        std::clamp(static_cast<double>(words) / static_cast<double>(scale), 0.0, 1.0);
    // The captured bar owns this handler, so the pointer holds whenever it runs. Width and scheme
    // are read at draw time, so a resize or another scheme shows on the next draw.
    bar->signal_draw().connect([bar, share](const Cairo::RefPtr<Cairo::Context>& cr) {
        const auto& sc = recapScheme();
        const double w = bar->get_allocated_width();
        design::cairo::setColor(cr, design::withOpacity(sc.surfaceContainerHigh, 0.80));
        design::cairo::roundedRect(cr, 0, 0, w, 8, 4);
        cr->fill();
        if (share > 0) {
            design::cairo::setColor(cr, design::withOpacity(sc.primary, 0.92));
            // A tiny share still gets 8 px, the least width that fits two corners of radius 4: 1%
            // of 200 px is drawn as 8 instead of 2. A week without words shows the bare track.
            design::cairo::roundedRect(cr, 0, 0, std::max(8.0, w * share), 8, 4);
            cr->fill();
        }
        return true;
    });
    row->pack_start(*bar, Gtk::PACK_SHRINK);
    return row;
}

// Works in passes: collect the usable weeks, find the largest word count, then build the rows,
// since every bar is measured against that one number.
Gtk::Widget* weeklyStrip(const RecapJson& stats) {
    const auto& s = recapScheme();
    std::vector<RecapJson> weeks;
    // A missing key, a value that is not an array and entries that are not objects are skipped
    // without an error; if nothing is left, the text below takes the strip's place.
    if (const auto it = stats.find("weekly_development"); it != stats.end() && it->is_array()) {
        for (const auto& week : *it) {
            if (week.is_object()) {
                weeks.push_back(week);
            }
        }
    }
    if (weeks.empty()) {
        return makeTextBox("Not enough weekly data yet.", TextWeight::normal,
                           monthBoxCss(s.surfaceContainerHighest, 0.40, 12), 0.85);
    }
    std::int64_t scale = 0;
    for (const auto& week : weeks) {
        scale = std::max(scale, recapIntAt(week, "words_added"));
    }
    auto* strip = Gtk::manage(new Gtk::Box(Gtk::ORIENTATION_VERTICAL, 8));
    for (const auto& week : weeks) {
        const std::string start = shortDayLabel(recapTextAt(week, "week_start_day"));
        const std::string end = shortDayLabel(recapTextAt(week, "week_end_day"));
        // The range needs both ends; if either label is empty the row is headed "Week". A week
        // that starts and ends on the same day shows that day once.
        std::string label = "Week";
        if (!start.empty() && !end.empty()) {
            label = start == end ? start : start + " - " + end;
        }
        // With no words in any week the scale is 0, and 1 takes its place so that weekBarRow does
        // not divide 0 by 0.
        strip->pack_start(*weekBarRow(label, recapIntAt(week, "words_added"),
                                      recapIntAt(week, "thoughts_created"), scale > 0 ? scale : 1),
                          Gtk::PACK_SHRINK);
    }
    styleWidget(*strip, monthBoxCss(s.surfaceContainerHighest, 0.34, 14));
    return strip;
}

// Active and archived notes per day of the month, drawn as stacked bars on a 0..b+20 scale.
class ThoughtStackChart : public Gtk::Box {
  public:
    // Without points, or with no day's sum above zero, the chart is just a text box and the
    // constructor returns before draw is connected. draw relies on this, as it divides by
    // points_.size().
    explicit ThoughtStackChart(std::vector<RecapThoughtStackPoint> points)
        : Gtk::Box(Gtk::ORIENTATION_VERTICAL, 6), points_(std::move(points)) {
        std::int64_t largest = 0;
        for (const auto& p : points_) {
            largest = std::max(largest, p.activeCount + p.archivedCount);
        }
        const auto& s = recapScheme();
        if (points_.empty() || largest <= 0) {
            pack_start(*makeTextBox("No monthly thought stack data yet.", TextWeight::normal,
                                    monthBoxCss(s.surfaceContainerHighest, 0.40, 12), 0.85),
                       Gtk::PACK_SHRINK);
            return;
        }
        // The 20 leaves headroom over the tallest bar: a largest day of 30 gives a top of 50, so
        // that bar takes 60% of the height.
        top_ = std::max<std::int64_t>(largest + 20, 1);
        area_.set_size_request(-1, 132);
        area_.signal_draw().connect(sigc::mem_fun(*this, &ThoughtStackChart::draw), false);
        pack_start(area_, Gtk::PACK_SHRINK);
        auto* days = Gtk::manage(new Gtk::Box(Gtk::ORIENTATION_HORIZONTAL));
        // The two labels name the first and last points in the order received; nothing here sorts
        // them by day.
        days->pack_start(
            *makeRecapLabel(shortDayLabel(points_.front().dayKey), TextWeight::normal, 0.8),
            Gtk::PACK_EXPAND_WIDGET);
        days->pack_end(
            *makeRecapLabel(shortDayLabel(points_.back().dayKey), TextWeight::normal, 0.8),
            Gtk::PACK_SHRINK);
        pack_start(*days, Gtk::PACK_SHRINK);
        auto* legend = Gtk::manage(new Gtk::Box(Gtk::ORIENTATION_HORIZONTAL, 12));
        legend->pack_start(*makeRecapLabel("● Active", TextWeight::bold, 0.85,
                                           design::withOpacity(s.primary, 0.92)),
                           Gtk::PACK_SHRINK);
        legend->pack_start(*makeRecapLabel("● Archived", TextWeight::bold, 0.85,
                                           design::withOpacity(s.secondary, 0.88)),
                           Gtk::PACK_SHRINK);
        pack_start(*legend, Gtk::PACK_SHRINK);
        styleWidget(*this, monthBoxCss(s.surfaceContainerHighest, 0.34, 14));
    }

  private:
    // Turns counts into pixels from the bottom up. With top_ 50 and a height of 132, a day of 10
    // archived and 20 active gives 26.4 px and 52.8 px: the archived part stands on the base, the
    // active part on top of it, and the stack ends at y = 52.8.
    bool draw(const Cairo::RefPtr<Cairo::Context>& cr) {
        const auto& s = recapScheme();
        const double h = area_.get_allocated_height();
        const double w = area_.get_allocated_width();
        const double left = 34 + 8;
        const auto middle = roundHalfAwayFromZero(static_cast<double>(top_) / 2.0);
        design::cairo::setColor(cr, design::withOpacity(s.onSurface, 0.7));
        cr->set_font_size(10);
        const std::string labels[] = {std::to_string(top_), std::to_string(middle), "0"};
        // cairo places text by its baseline, so the top label sits at 10 rather than 0 to stay
        // visible, and the lowest rests 2 px above the edge.
        const double ys[] = {10, h / 2 + 4, h - 2};
        for (int i = 0; i < 3; ++i) {
            Cairo::TextExtents ext;
            cr->get_text_extents(labels[i], ext);
            cr->move_to(34 - ext.x_advance, ys[i]);
            cr->show_text(labels[i]);
        }
        // With a width of 352 and 31 points a slot is (352 - 42) / 31 = 10 px, which leaves a bar
        // of 8.4 px with 0.8 px free on either side. The max below keeps a bar 1 px wide when the
        // slots get very narrow.
        const double slot = (w - left) / static_cast<double>(points_.size());
        for (std::size_t i = 0; i < points_.size(); ++i) {
            const auto& p = points_[i];
            const double x = left + slot * static_cast<double>(i) + 0.8;
            const double bw = std::max(1.0, slot - 1.6);
            const double t = static_cast<double>(top_);
            const double archived =
                h * std::clamp(std::min<double>(p.archivedCount, t) / t, 0.0, 1.0);
            // The active part is what the capped sum leaves above the archived count, so the two
            // together stay within top_. As top_ is at least 20 above the largest sum, the cap
            // changes nothing for counts of zero or more.
            const double active =
                h * std::clamp((std::min<double>(p.archivedCount + p.activeCount, t) -
                                static_cast<double>(p.archivedCount)) /
                                   t,
                               0.0, 1.0);
            if (archived > 0) {
                design::cairo::setColor(cr, design::withOpacity(s.secondary, 0.88));
                design::cairo::roundedRect(cr, x, h - archived, bw, archived,
                                           std::min(3.0, bw / 2));
                cr->fill();
            }
            if (active > 0) {
                design::cairo::setColor(cr, design::withOpacity(s.primary, 0.92));
                design::cairo::roundedRect(cr, x, h - archived - active, bw, active,
                                           std::min(2.0, bw / 2));
                cr->fill();
            }
        }
        return true;
    }

    std::vector<RecapThoughtStackPoint> points_;
    std::int64_t top_ = 1;
    Gtk::DrawingArea area_;
};

// Asks for the month's stack series and shows the chart when it arrives (empty until then).
class StackSlot : public Gtk::Box {
  public:
    // The empty chart goes in first, so the slot has its "no data" text while load() runs and
    // keeps it if there is no repository or the query fails.
    StackSlot(std::shared_ptr<RecapRepository> repository, std::string start, std::string end)
        : Gtk::Box(Gtk::ORIENTATION_VERTICAL) {
        show(Gtk::manage(new ThoughtStackChart({})));
        if (repository) {
            spawn(load(guard_.token(), std::move(repository), std::move(start), std::move(end)),
                  "recap month stack");
        }
    }

  private:
    // Destroys the old chart before packing the new one, so the slot holds one at a time. The name
    // hides Gtk::Widget::show() inside this class, so a plain show() does not compile here.
    void show(Gtk::Widget* chart) {
        for (auto* child : get_children()) {
            gtk_widget_destroy(child->gobj());
        }
        pack_start(*chart, Gtk::PACK_SHRINK);
        show_all_children();
    }
    Task<void> load(LifetimeToken alive, std::shared_ptr<RecapRepository> repository,
                    std::string start, std::string end) {
        std::vector<RecapThoughtStackPoint> points;
        try {
            points = co_await repository->thoughtStackBetween(start, end);
        } catch (...) {
            co_return;
        }
        // The slot may have been destroyed during the wait, and show() works on its children, so
        // the token is tested first.
        if (alive) {
            show(Gtk::manage(new ThoughtStackChart(std::move(points))));
        }
    }
    LifetimeGuard guard_;
};

// Scrolls a slide vertically when it is taller than the pager. With the horizontal policy at never
// the content is laid out within the page's width, so moving sideways is left to the pager.
Gtk::Widget* slideScroller(Gtk::Box* content) {
    auto* scroller = Gtk::manage(new Gtk::ScrolledWindow());
    scroller->set_policy(Gtk::POLICY_NEVER, Gtk::POLICY_AUTOMATIC);
    scroller->set_overlay_scrolling(true);
    styleWidget(*content, "padding: 4px 6px;");
    scroller->add(*content);
    return scroller;
}

}  // namespace

// Builds the pager with its slides first, then the dots that drive it and follow it. Optional
// blocks are added just when their builder returns something, so a sparse month gives shorter
// slides, but the three pages are added in any case. The dot loops count on that: another slide
// means changing both the addPage calls and the literal 3.
Gtk::Widget* makeMonthBody(const RecapBodyInput& input) {
    const auto& s = recapScheme();
    const RecapJson& totals = input.card.totals();
    const RecapJson& stats = input.card.stats;
    auto* body = Gtk::manage(new Gtk::Box(Gtk::ORIENTATION_VERTICAL, 10));
    auto* pager = Gtk::manage(new RecapMonthPager());
    // The height comes from the window and not from the slides, so a long slide scrolls inside its
    // page instead of stretching the body.
    pager->set_size_request(-1, static_cast<int>(monthCarouselHeight(input.windowHeight)));

    auto* first = Gtk::manage(new Gtk::Box(Gtk::ORIENTATION_VERTICAL, 10));
    first->pack_start(*makeRecapLabel(monthYearLabel(input.card.periodStartDay) + " snapshot",
                                      TextWeight::extraBold, 1.1),
                      Gtk::PACK_SHRINK);
    if (auto* grid = makeTileGrid(totals)) {
        first->pack_start(*grid, Gtk::PACK_SHRINK);
    }
    if (const auto line =
            comparisonSentence(RecapPeriodType::month, recapObjectAt(stats, "comparison"))) {
        first->pack_start(*makeTextBox(*line, TextWeight::bold, monthBoxCss(s.surface, 0.35, 12)),
                          Gtk::PACK_SHRINK);
    }
    // An empty object leaves out the headline as well as the chart. The chart's own "will appear"
    // text is for an object that has content but yields no data.
    if (const auto& comparison = recapObjectAt(stats, "monthly_comparison"); !comparison.empty()) {
        first->pack_start(
            *makeSectionHeadline("How this month compares", "Current vs average and last month",
                                 "media-playlist-repeat-symbolic"),
            Gtk::PACK_SHRINK);
        first->pack_start(*makeMonthlyComparisonChart(comparison), Gtk::PACK_SHRINK);
    }
    if (auto* patterns =
            makeDayPatternCard(dayPatternLines(recapObjectAt(stats, "day_patterns")))) {
        first->pack_start(*patterns, Gtk::PACK_SHRINK);
    }
    if (auto* highlights = makeHighlightBlock(input, false)) {
        first->pack_start(*highlights, Gtk::PACK_SHRINK);
    }
    // The order of the addPage calls sets the index the dots use: snapshot 0, rivers 1, growth 2.
    pager->addPage(*slideScroller(first));

    auto* second = Gtk::manage(new Gtk::Box(Gtk::ORIENTATION_VERTICAL, 8));
    second->pack_start(
        *makeSectionHeadline("Rivers and momentum", "How your month developed week by week",
                             "view-continuous-symbolic"),
        Gtk::PACK_SHRINK);
    second->pack_start(*weeklyStrip(stats), Gtk::PACK_SHRINK);
    if (auto* rivalry = makeRiverRivalryCard(input)) {
        second->pack_start(*rivalry, Gtk::PACK_SHRINK);
    }
    if (auto* badges = makeBadgeRow(metricBadges(totals, true))) {
        second->pack_start(*badges, Gtk::PACK_SHRINK);
    }
    pager->addPage(*slideScroller(second));

    auto* third = Gtk::manage(new Gtk::Box(Gtk::ORIENTATION_VERTICAL, 8));
    third->pack_start(
        *makeSectionHeadline("Database growth", "Active + archived thoughts through the month",
                             "view-list-symbolic"),
        Gtk::PACK_SHRINK);
    third->pack_start(*Gtk::manage(new StackSlot(input.repository, input.card.periodStartDay,
                                                 input.card.periodEndDay)),
                      Gtk::PACK_SHRINK);
    if (const auto line = lifecycleTotalsLine(totals)) {
        third->pack_start(*makeTextBox(*line, TextWeight::bold,
                                       "border-radius: 14px; padding: 12px; background-color: " +
                                           cssColor(s.surface, 0.32) + ";"),
                          Gtk::PACK_SHRINK);
    }
    pager->addPage(*slideScroller(third));
    body->pack_start(*pager, Gtk::PACK_SHRINK);

    // The dots: the shown slide's is the wide one; a click turns to its slide.
    auto* dots = Gtk::manage(new Gtk::Box(Gtk::ORIENTATION_HORIZONTAL, 0));
    dots->set_halign(Gtk::ALIGN_CENTER);
    std::vector<Gtk::Button*> buttons;
    for (int i = 0; i < 3; ++i) {
        auto* dot = Gtk::manage(new Gtk::Button());
        dot->set_relief(Gtk::RELIEF_NONE);
        dot->set_tooltip_text("Slide " + std::to_string(i + 1));
        buttons.push_back(dot);
        dots->pack_start(*dot, Gtk::PACK_SHRINK);
    }
    // Restyles the three dots for the slide now shown: for 1, the middle dot is 18 px wide at full
    // opacity and the others 8 px at 0.28. It holds its own copy of the button list because the
    // pager keeps this callback after the function has returned.
    const auto paint = [buttons](int shown) {
        const auto& sc = recapScheme();
        for (int i = 0; i < 3; ++i) {
            const bool active = shown == i;
            styleWidget(*buttons[static_cast<std::size_t>(i)],
                        "min-height: 8px; min-width: " + std::string(active ? "18" : "8") +
                            "px; padding: 0; margin: 0 3px; border-radius: 4px; border: none; "
                            "background-image: none; box-shadow: none; background-color: " +
                            cssColor(sc.primary, active ? 1.0 : 0.28) +
                            "; transition: all 160ms ease-in-out;");
        }
    };
    // A click just asks the pager to turn. The dots are repainted when the pager reports its new
    // page, so clicks, drags and swipes go through the same path and the wide dot changes after
    // the pages have settled.
    for (int i = 0; i < 3; ++i) {
        buttons[static_cast<std::size_t>(i)]->signal_clicked().connect(
            [pager, i] { pager->goTo(i); });
    }
    pager->onPageChanged(paint);
    // The pager starts on page 0 and reports changes alone, so without this call the dots would
    // stay unstyled until the first turn.
    paint(0);
    body->pack_start(*dots, Gtk::PACK_SHRINK);
    return body;
}

}  // namespace kestrova::recaps::ui
