// The history screen's two bar charts: words added per day, and active and archived notes per
// day as stacked bars. Both step through months or years, highlight one day by hovering or
// clicking its bar, and read that day's numbers under the bars.
#pragma once

#include <gtkmm/box.h>
#include <gtkmm/button.h>
#include <gtkmm/drawingarea.h>
#include <gtkmm/label.h>

#include <functional>
#include <optional>

#include "features/recaps/models/recap_chart_geometry.h"

namespace kestrova::recaps::ui {

enum class RecapChartKind { words, stack };

struct RecapChartInput {
    RecapWordTrendRange range = RecapWordTrendRange::eachMonth;
    CivilDay selectedMonth{};
    int selectedYear = 1970;
    ChartBounds bounds;
    std::function<void(CivilDay)> pickMonth;
    std::function<void(int)> pickYear;
};

class RecapBarChart : public Gtk::Box {
  public:
    RecapBarChart(ChartBars bars, RecapChartKind kind, RecapChartInput input);

    std::size_t activeBar() const;
    std::size_t barCount() const { return bars_.bars.size(); }
    std::string detailText() const {
        return detail_ ? std::string(detail_->get_text()) : std::string();
    }
    Gtk::Button* previousButton() { return previous_; }
    Gtk::Button* nextButton() { return next_; }
    std::int64_t axisMaximum() const { return maximum_; }
    // The bar under x of the bars area (none outside the bars).
    std::optional<std::size_t> barAt(double x) const;
    // What hovering a bar tells: its day and its numbers.
    std::string barTooltip(std::size_t index) const;
    // Highlights a bar after the frame being drawn, when it differs from the shown one.
    void setActiveIndexDeferred(std::size_t index);

  private:
    bool drawAxis(const Cairo::RefPtr<Cairo::Context>& cr);
    bool drawBars(const Cairo::RefPtr<Cairo::Context>& cr);
    void step(int direction);
    void updateDetail();
    BarPlacement placement() const;

    ChartBars bars_;
    RecapChartKind kind_;
    RecapChartInput input_;
    std::optional<std::size_t> active_;
    std::int64_t maximum_ = 1;
    Gtk::DrawingArea axis_;
    Gtk::DrawingArea area_;
    Gtk::Label* detail_ = nullptr;
    Gtk::Button* previous_ = nullptr;
    Gtk::Button* next_ = nullptr;
    std::shared_ptr<char> alive_ = std::make_shared<char>();
};

}  // namespace kestrova::recaps::ui
