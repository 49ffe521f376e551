// RecapHistoryScreen: the archive of every stored recap card: two activity charts over a chosen
// range, period chips that filter the list, and one preview per card, newest period first.
#pragma once

#include <gtkmm/box.h>

#include <functional>
#include <optional>
#include <vector>

#include "core/state/provider_container.h"
#include "features/recaps/models/recap_calendar.h"
#include "features/recaps/models/recap_card_model.h"
#include "features/recaps/models/recap_chart_geometry.h"
#include "features/recaps/models/recap_series_types.h"

namespace kestrova::recaps::ui {

class RecapBarChart;

class RecapHistoryScreen : public Gtk::Box {
  public:
    // `back` closes the page (its app bar's back control).
    RecapHistoryScreen(ProviderContainer& container, std::function<void()> back);
    ~RecapHistoryScreen() override;
    void setBack(std::function<void()> back) { back_ = std::move(back); }

    void setTrendRange(RecapWordTrendRange range);
    void setSelectedPeriod(std::optional<RecapPeriodType> period);
    void pickMonth(CivilDay month);
    void pickYear(int year);

    RecapWordTrendRange trendRange() const { return trendRange_; }
    CivilDay selectedMonth() const { return selectedMonth_; }
    int selectedYear() const { return selectedYear_; }
    // The filter in force: the selected period while it is enabled, else none (all).
    std::optional<RecapPeriodType> effectiveFilter() const;
    RecapBarChart* wordChart() { return wordChart_; }
    RecapBarChart* stackChart() { return stackChart_; }
    // The previews and the list's placeholder text shown now.
    std::vector<Gtk::Widget*> previews() const { return previews_; }
    std::string listMessage() const { return listMessage_; }

  private:
    void subscribe();
    void rebuild();
    Gtk::Widget* chartSection(bool words, const ChartBounds& bounds);

    ProviderContainer& container_;
    std::function<void()> back_;
    std::optional<RecapPeriodType> selectedPeriod_;
    RecapWordTrendRange trendRange_ = RecapWordTrendRange::eachMonth;
    CivilDay selectedMonth_{};
    int selectedYear_ = 1970;
    std::vector<ProviderSubscription> subscriptions_;
    Gtk::Box* column_ = nullptr;
    RecapBarChart* wordChart_ = nullptr;
    RecapBarChart* stackChart_ = nullptr;
    std::vector<Gtk::Widget*> previews_;
    std::string listMessage_;
    bool rebuildQueued_ = false;
    std::shared_ptr<char> alive_ = std::make_shared<char>();
};

}  // namespace kestrova::recaps::ui
