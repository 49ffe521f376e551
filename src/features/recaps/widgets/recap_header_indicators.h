// RecapHeaderIndicators: the header's pulsing badges for yesterday's day card and the previous
// month's card. A tap marks the card viewed and opens it in the card sheet, which offers the
// action that dismisses the badge for good.
#pragma once

#include <gtkmm/box.h>
#include <gtkmm/button.h>

#include <optional>
#include <set>

#include "core/async/lifetime_guard.h"
#include "core/state/provider_container.h"
#include "features/recaps/models/recap_card_model.h"

namespace kestrova::recaps::ui {

class RecapHeaderIndicators : public Gtk::Box {
  public:
    RecapHeaderIndicators(ProviderContainer& container, std::set<RecapPeriodType> periods);
    ~RecapHeaderIndicators() override;

    // The badges shown now (null when hidden), for tests and the header's layout.
    Gtk::Button* dayBadge() { return dayCard_ ? dayButton_ : nullptr; }
    Gtk::Button* monthBadge() { return monthCard_ ? monthButton_ : nullptr; }
    // The pulse p in 0.5 .. 1 both badges draw with.
    double pulse() const;
    // Chooses the cards again (a new day or month takes effect here).
    void rebuild();

  private:
    struct Slot;
    std::optional<RecapCardModel> chooseCard(RecapPeriodType type, const std::string& key,
                                             ProviderSubscription& dismissed,
                                             std::string& watchedKey);
    Task<void> open(RecapCardModel card, bool month);
    bool onTick(const Glib::RefPtr<Gdk::FrameClock>& clock);

    ProviderContainer& container_;
    std::set<RecapPeriodType> periods_;
    Gtk::Button* dayButton_ = nullptr;
    Gtk::Button* monthButton_ = nullptr;
    std::optional<RecapCardModel> dayCard_;
    std::optional<RecapCardModel> monthCard_;
    std::vector<ProviderSubscription> subscriptions_;
    ProviderSubscription dayDismissed_;
    ProviderSubscription monthDismissed_;
    std::string dayWatchedKey_;
    std::string monthWatchedKey_;
    bool rebuilding_ = false;
    guint tickId_ = 0;
    gint64 startMicros_ = 0;
    double value_ = 0.5;
    LifetimeGuard guard_;
};

}  // namespace kestrova::recaps::ui
