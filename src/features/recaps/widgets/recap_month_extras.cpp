// The month slides' comparison chart and river race card.
#include <glibmm/main.h>
#include <gtkmm/drawingarea.h>
#include <gtkmm/eventbox.h>

#include <algorithm>

#include "core/async/lifetime_guard.h"
#include "design/widgets/cairo_effects.h"
#include "features/recaps/models/recap_sheet_texts.h"
#include "features/recaps/models/recap_values.h"
#include "features/recaps/widgets/recap_card_bodies.h"
#include "features/recaps/widgets/recap_style.h"
#include "features/recaps/widgets/recap_tap_reaction.h"

namespace kestrova::recaps::ui {

namespace {

// Track, last month (faded), this month (gradient) and a line at the average month.
class ComparisonBar : public Gtk::DrawingArea {
  public:
    ComparisonBar(MonthlyComparisonDatum datum, bool selected)
        : datum_(std::move(datum)), selected_(selected) {
        // on_draw paints with the literal 16 as well, so the two heights must change together.
        set_size_request(-1, 16);
    }

  protected:
    // Paints back to front, so a later layer covers an earlier one. With current 50, average 40,
    // last month 100 and a width of 200, the scale is 100: last month fills the full 200 px, this
    // month 100 px, and the average line starts at 0.4 * 198 = 79.2.
    bool on_draw(const Cairo::RefPtr<Cairo::Context>& cr) override {
        const auto& s = recapScheme();
        const double w = get_allocated_width();
        // The largest of the three values fills the bar. The extra 1 keeps the division defined
        // when they are all zero; then just the track and a line at the left edge are drawn.
        const double scale = static_cast<double>(
            std::max({datum_.current, datum_.average, datum_.lastMonth, std::int64_t{1}}));
        const auto share = [&](std::int64_t v) { return std::clamp(v / scale, 0.0, 1.0); };
        design::cairo::setColor(cr, design::withOpacity(s.surfaceContainerHigh, 0.55));
        design::cairo::roundedRect(cr, 0, 0, w, 16, 8);
        cr->fill();
        if (const double last = w * share(datum_.lastMonth); last > 0) {
            design::cairo::setColor(cr, design::withOpacity(s.primary, 0.25));
            // The radius shrinks with a short bar: at 6 px it is 3 instead of 8, so the rounded
            // ends do not overlap.
            design::cairo::roundedRect(cr, 0, 0, last, 16, std::min(8.0, last / 2));
            cr->fill();
        }
        if (const double now = w * share(datum_.current); now > 0) {
            const auto a = design::withOpacity(s.primary, selected_ ? 0.95 : 0.82);
            const auto b = design::withOpacity(s.tertiaryOrSecondary(), selected_ ? 0.90 : 0.74);
            auto gradient = Cairo::LinearGradient::create(0, 0, now, 0);
            gradient->add_color_stop_rgba(0, design::redOf(a) / 255.0, design::greenOf(a) / 255.0,
                                          design::blueOf(a) / 255.0, design::opacityOf(a));
            gradient->add_color_stop_rgba(1, design::redOf(b) / 255.0, design::greenOf(b) / 255.0,
                                          design::blueOf(b) / 255.0, design::opacityOf(b));
            design::cairo::roundedRect(cr, 0, 0, now, 16, std::min(8.0, now / 2));
            cr->set_source(gradient);
            cr->fill();
        }
        // The line is 2 px wide, so its range ends at w - 2 and an average equal to the scale
        // still lies inside the bar. The inner max keeps the upper bound from falling below 0 on a
        // narrower bar, which std::clamp does not allow.
        const double x = std::clamp(static_cast<double>(datum_.average) / scale * (w - 2), 0.0,
                                    std::max(w - 2, 0.0));
        design::cairo::setColor(cr, design::withOpacity(s.onSurface, 0.70));
        design::cairo::roundedRect(cr, x, 0, 2, 16, 1);
        cr->fill();
        return true;
    }

  private:
    MonthlyComparisonDatum datum_;
    bool selected_;
};

// One tappable row per datum and a caption for the selected one. A selection changes nothing in
// place: select() stores the key, and build() makes the rows and the caption again from data_,
// selected_ and replay_. The data must not be empty, since the constructor and build() read
// front(); makeMonthlyComparisonChart checks this first.
class ComparisonChart : public Gtk::Box {
  public:
    explicit ComparisonChart(std::vector<MonthlyComparisonDatum> data)
        : Gtk::Box(Gtk::ORIENTATION_VERTICAL, 8), data_(std::move(data)) {
        selected_ = data_.front().key;
        build();
    }

  private:
    void build() {
        for (auto* child : get_children()) {
            gtk_widget_destroy(child->gobj());
        }
        const auto& s = recapScheme();
        // Starts at the first datum, so the caption has a source even if no key matches. If two
        // data shared a key, both rows would show as selected and the caption would use the later
        // one.
        const MonthlyComparisonDatum* chosen = &data_.front();
        for (const auto& datum : data_) {
            const bool selected = datum.key == selected_;
            if (selected) {
                chosen = &datum;
            }
            auto* row = Gtk::manage(new Gtk::Box(Gtk::ORIENTATION_VERTICAL, 4));
            auto* line = Gtk::manage(new Gtk::Box(Gtk::ORIENTATION_HORIZONTAL, 6));
            line->pack_start(*makeRecapLabel(datum.label, TextWeight::bold),
                             Gtk::PACK_EXPAND_WIDGET);
            line->pack_end(
                *makeRecapLabel(comparisonValueText(datum, datum.current), TextWeight::extraBold),
                Gtk::PACK_SHRINK);
            row->pack_start(*line, Gtk::PACK_SHRINK);
            row->pack_start(*Gtk::manage(new ComparisonBar(datum, selected)), Gtk::PACK_SHRINK);
            auto* tap =
                Gtk::manage(new RecapTapReaction(*row, [this, key = datum.key] { select(key); }));
            tap->set_tooltip_text("Solid = this month, faded = last month, line = average month.");
            if (datum.key == replay_) {
                // The tapped row is built anew as the selected one: its reaction plays there.
                tap->signal_map().connect([tap] { tap->play(); });
            }
            pack_start(*tap, Gtk::PACK_SHRINK);
        }
        pack_start(*makeTextBox(comparisonCaption(*chosen), TextWeight::bold,
                                "border-radius: 12px; padding: 10px; background-color: " +
                                    cssColor(s.surfaceContainerHighest, 0.40) + ";"),
                   Gtk::PACK_SHRINK);
        // GTK 3 widgets start hidden, so the rows made by a rebuild need this to appear.
        show_all_children();
    }

    // After the frame: the tapped row's handler must not destroy its own row.
    void select(const std::string& key) {
        if (key == selected_) {
            return;
        }
        // The idle handler is not disconnected when the chart goes, so it holds a weak reference
        // and touches the chart only while alive_ exists. The key is captured by value because the
        // string passed in belongs to the row that build() destroys. selected_ is compared again
        // since two quick taps on one row can queue two handlers; the second then does nothing.
        Glib::signal_idle().connect_once([this, key, alive = std::weak_ptr<char>(alive_)] {
            if (alive.lock() && key != selected_) {
                selected_ = key;
                replay_ = key;
                build();
                replay_.clear();
            }
        });
    }

    std::vector<MonthlyComparisonDatum> data_;
    std::string replay_;
    std::string selected_;
    std::shared_ptr<char> alive_ = std::make_shared<char>();
};

// A text of whitespace alone gives an empty id, which the callers take as no river. For "  ab "
// the first match is 2, the last is 3 and the length is 2.
std::string trimmedId(std::string text) {
    const auto first = text.find_first_not_of(" \t\r\n");
    return first == std::string::npos
               ? std::string()
               : text.substr(first, text.find_last_not_of(" \t\r\n") - first + 1);
}

std::string rivalrySentence(const std::string& leader, const std::optional<std::string>& runnerUp,
                            std::int64_t gapMs) {
    // The race wording needs a runner-up that is not blank and a leader other than the fallback.
    // load() starts with that same fallback text, so the two literals must stay equal.
    if (runnerUp && !trimmedId(*runnerUp).empty() && leader != "No river highlight") {
        return "River race: " + leader + " stayed ahead of " + *runnerUp + " by " +
               formatGapMinutes(gapMs) + " read time.";
    }
    return "Favorite river: " + leader;
}

class RiverRivalryCard : public Gtk::Box {
  public:
    explicit RiverRivalryCard(const RecapBodyInput& input)
        : Gtk::Box(Gtk::ORIENTATION_VERTICAL),
          gap_(recapIntAt(input.card.highlights, "river_competition_gap_read_ms")) {
        const auto& s = recapScheme();
        // With no runner-up passed, the placeholder reads "Favorite river: Sensitive river". It
        // also stays when there is no repository to ask.
        label_ = makeRecapLabel(rivalrySentence("Sensitive river", std::nullopt, gap_),
                                TextWeight::bold);
        pack_start(*label_, Gtk::PACK_SHRINK);
        styleWidget(*this,
                    "border-radius: 14px; padding: 10px 12px; background-image: "
                    "linear-gradient(135deg, " +
                        cssColor(s.secondary, 0.20) + ", " + cssColor(s.primary, 0.15) + ");");
        if (input.repository) {
            spawn(load(guard_.token(), input.repository,
                       trimmedId(recapTextAt(input.card.highlights, "top_river_sync_id")),
                       trimmedId(recapTextAt(input.card.highlights, "runner_up_river_sync_id")),
                       input.revealSensitive),
                  "recap river race names");
        }
    }

  private:
    // Takes its arguments by value because the coroutine can outlive the constructor's input. A
    // lookup that yields no name becomes "Sensitive river"; an empty id is not looked up.
    Task<void> load(LifetimeToken alive, std::shared_ptr<RecapRepository> repository,
                    std::string topId, std::string runnerUpId, bool reveal) {
        std::string leader = "No river highlight";
        std::optional<std::string> runnerUp;
        try {
            if (!topId.empty()) {
                leader = (co_await repository->riverHighlightName(topId, reveal))
                             .value_or("Sensitive river");
            }
            if (!runnerUpId.empty()) {
                runnerUp = (co_await repository->riverHighlightName(runnerUpId, reveal))
                               .value_or("Sensitive river");
            }
        } catch (...) {
            // One failed lookup drops both names, even a leader already found.
            co_return;  // the placeholder stays
        }
        // The card may be gone after the awaits, so the token is tested before label_ and gap_ are
        // used; up to here the coroutine works on its arguments and locals.
        if (alive) {
            label_->set_text(rivalrySentence(leader, runnerUp, gap_));
        }
    }

    std::int64_t gap_;
    Gtk::Label* label_ = nullptr;
    LifetimeGuard guard_;
};

}  // namespace

Gtk::Widget* makeMonthlyComparisonChart(const RecapJson& monthlyComparison) {
    auto data = monthlyComparisonData(monthlyComparison);
    if (data.empty()) {
        return makeTextBox("Comparison data will appear after more monthly activity.",
                           TextWeight::normal,
                           "border-radius: 12px; padding: 10px; background-color: " +
                               cssColor(recapScheme().surfaceContainerHighest, 0.40) + ";");
    }
    return Gtk::manage(new ComparisonChart(std::move(data)));
}

// Returns null when the top river's id is blank, and makeMonthBody then leaves the card out.
Gtk::Widget* makeRiverRivalryCard(const RecapBodyInput& input) {
    if (trimmedId(recapTextAt(input.card.highlights, "top_river_sync_id")).empty()) {
        return nullptr;
    }
    return withTapReaction(Gtk::manage(new RiverRivalryCard(input)));
}

}  // namespace kestrova::recaps::ui
