/*
 * Shows up to two pulsing badges, one for yesterday's recap and one for last month's, and hides
 * itself when neither applies. rebuild() is the single place that decides which cards are on
 * offer; it runs at construction and whenever the views switch, a card list, a watched dismissal
 * flag or the theme changes. The tick callback only animates the badges that rebuild() left
 * visible. A click hands a copy of the chosen card to open(), which marks it viewed and then
 * presents the sheet.
 */
#include "features/recaps/widgets/recap_header_indicators.h"

#include <gtkmm/image.h>

#include <cmath>
#include <numbers>

#include "design/widgets/theme_runtime.h"
#include "features/recaps/models/recap_sheet_texts.h"
#include "features/recaps/providers/recap_providers.h"
#include "features/recaps/widgets/recap_card_sheet.h"
#include "features/recaps/widgets/recap_style.h"
#include "notes/sensitive/sensitive_providers.h"

namespace kestrova::recaps::ui {

namespace {

// The length of one leg, 2.2 seconds, in the microseconds that the frame clock counts in. A full
// cycle there and back takes 4.4 seconds.
constexpr double kLegMicros = 2'200'000;

Gtk::Button* makeBadge(const char* iconName, const char* tooltip) {
    auto* button = Gtk::manage(new Gtk::Button());
    button->set_image_from_icon_name(iconName, Gtk::ICON_SIZE_BUTTON);
    button->set_relief(Gtk::RELIEF_NONE);
    button->set_tooltip_text(tooltip);
    button->set_valign(Gtk::ALIGN_CENTER);
    // A show_all() on a parent must not bring up a badge that has no card; only rebuild() shows
    // it.
    button->set_no_show_all(true);
    return button;
}

}  // namespace

RecapHeaderIndicators::RecapHeaderIndicators(ProviderContainer& container,
                                             std::set<RecapPeriodType> periods)
    : Gtk::Box(Gtk::ORIENTATION_HORIZONTAL, 4),
      container_(container),
      periods_(std::move(periods)) {
    set_name("RecapHeaderIndicators");
    set_no_show_all(true);
    dayButton_ = makeBadge("document-open-recent-symbolic", "Yesterday recap available");
    monthButton_ = makeBadge("x-office-calendar-symbolic", "Past month recap available");
    pack_start(*dayButton_, Gtk::PACK_SHRINK);
    pack_start(*monthButton_, Gtk::PACK_SHRINK);
    // The card is tested at click time, and open() takes it by value, so a rebuild that resets
    // dayCard_ while the sheet is up does not affect the card being shown.
    dayButton_->signal_clicked().connect([this] {
        if (dayCard_) {
            spawn(open(*dayCard_, false), "recap day badge");
        }
    });
    monthButton_->signal_clicked().connect([this] {
        if (monthCard_) {
            spawn(open(*monthCard_, true), "recap month badge");
        }
    });
    const auto again = [this](const auto&) { rebuild(); };
    subscriptions_.push_back(container_.listen(recapViewsEnabledProvider, again));
    // The empty error handler swallows a failed load, since chooseCard checks for errors itself
    // when it reads the list. Both lists are listened to whatever periods_ holds; chooseCard does
    // the filtering.
    subscriptions_.push_back(container_.listen(recapCardsProvider(RecapPeriodType::day), again,
                                               false, [](std::exception_ptr) {}));
    subscriptions_.push_back(container_.listen(recapCardsProvider(RecapPeriodType::month), again,
                                               false, [](std::exception_ptr) {}));
    // The theme runtime is a singleton that outlives this widget. track_obj ties the slot to the
    // widget, so the connection ends with it.
    design::ThemeRuntime::instance().signalChanged().connect(
        sigc::track_obj([this] { rebuild(); }, *this));
    // g_get_monotonic_time shares its time base with the frame clock, which is what lets onTick
    // subtract one from the other.
    startMicros_ = g_get_monotonic_time();
    tickId_ = add_tick_callback(sigc::mem_fun(*this, &RecapHeaderIndicators::onTick));
    rebuild();
}

RecapHeaderIndicators::~RecapHeaderIndicators() {
    // When GTK destroys the widget first (its parent went), the tick went with it and there is
    // no widget left to remove it from.
    if (tickId_ != 0 && gobj() != nullptr) {
        remove_tick_callback(tickId_);
    }
}

// As value_ runs from 0 to 1 the sine rises from 0 to 1 and falls back, so the result is 0.5 at
// both ends and 1 in the middle. It never drops below 0.5.
double RecapHeaderIndicators::pulse() const {
    return (std::sin(std::numbers::pi * value_) + 1) / 2;
}

// Returns the card to offer for one period, or nothing if the period is not wanted, its list is
// unavailable, no card matches the key or the card was dismissed. `dismissed` and `watchedKey` are
// the caller's members, one pair per badge, so the subscription survives from one rebuild to the
// next.
std::optional<RecapCardModel> RecapHeaderIndicators::chooseCard(RecapPeriodType type,
                                                                const std::string& key,
                                                                ProviderSubscription& dismissed,
                                                                std::string& watchedKey) {
    if (!periods_.contains(type)) {
        return std::nullopt;
    }
    // Loading or failed lists count as empty.
    const auto cards = container_.read(recapCardsProvider(type));
    const auto* list = cards.hasError() ? nullptr : cards.valueOrNull();
    if (!list) {
        return std::nullopt;
    }
    auto card = indicatorCard(*list, type, key);
    if (!card) {
        return std::nullopt;
    }
    const auto& flag = type == RecapPeriodType::day ? recapDayIndicatorDismissedProvider
                                                    : recapMonthIndicatorDismissedProvider;
    // Subscribes again only when the card's start day has changed or the subscription is no longer
    // active. Without this test each rebuild would replace a subscription that still fits.
    if (watchedKey != card->periodStartDay || !dismissed.isActive()) {
        watchedKey = card->periodStartDay;
        dismissed = container_.listen(
            flag(watchedKey), [this](const auto&) { rebuild(); }, false, [](std::exception_ptr) {});
    }
    // Loading or failed counts as not dismissed.
    const auto value = container_.read(flag(watchedKey));
    const bool isDismissed = !value.hasError() && value.valueOrNull() && *value.valueOrNull();
    return isDismissed ? std::nullopt : card;
}

// Both cards are cleared first, so with the views switched off the badges simply disappear. A
// nested call can return at once without losing anything, because chooseCard reads the flag after
// subscribing to it.
void RecapHeaderIndicators::rebuild() {
    if (rebuilding_) {
        return;  // a listener fired by our own subscribing
    }
    rebuilding_ = true;
    dayCard_.reset();
    monthCard_.reset();
    if (container_.read(recapViewsEnabledProvider)) {
        const CivilDay today = container_.read(recapClockProvider).today();
        dayCard_ =
            chooseCard(RecapPeriodType::day, yesterdayDayKey(today), dayDismissed_, dayWatchedKey_);
        monthCard_ = chooseCard(RecapPeriodType::month, previousMonthDayKey(today), monthDismissed_,
                                monthWatchedKey_);
    }
    rebuilding_ = false;
    dayButton_->set_visible(dayCard_.has_value());
    monthButton_->set_visible(monthCard_.has_value());
    set_visible(dayCard_ || monthCard_);
    queue_draw();
}

bool RecapHeaderIndicators::onTick(const Glib::RefPtr<Gdk::FrameClock>& clock) {
    if (design::ThemeRuntime::reducedMotion()) {
        // Reduced motion holds the value at the middle, where pulse() is 1, so the badge keeps a
        // steady glow at its strongest.
        value_ = 0.5;
    } else {
        // Forward and back: 0 → 1 over one leg, then 1 → 0.
        const double legs =
            static_cast<double>(clock->get_frame_time() - startMicros_) / kLegMicros;
        // After 2.75 seconds 1.25 legs have passed, which is on the way back, so the value is
        // 0.75. The remainder by 2 starts the cycle over every second leg.
        const double phase = std::fmod(legs, 2.0);
        value_ = phase <= 1 ? phase : 2 - phase;
    }
    const double p = pulse();
    const auto color = recapBadgeColor();
    for (auto* button : {dayButton_, monthButton_}) {
        if (!button->get_visible()) {
            continue;
        }
        // With pulse() between 0.5 and 1, the glow's opacity moves between 0.15 and 0.22 and the
        // icon's scale between 1.00 and 1.02.
        styleWidget(*button, "border-radius: 999px; padding: 4px; color: " + cssColor(color) +
                                 "; box-shadow: 0 0 9px 1px " + cssColor(color, 0.08 + 0.14 * p) +
                                 ";" + "-gtk-icon-transform: scale(" +
                                 std::to_string(0.98 + 0.04 * p) + ");");
    }
    // Returning true keeps the tick callback installed; false would stop the pulse for good.
    return true;
}

Task<void> RecapHeaderIndicators::open(RecapCardModel card, bool month) {
    const auto alive = guard_.token();
    ProviderContainer& container = container_;
    auto repository = container.read(recapRepositoryProvider);
    bool reveal = false;
    try {
        reveal = !container.read(sensitive::sensitiveAccessProvider).isHidden();
    } catch (...) {
        // No vault in this build: sensitive names stay hidden.
    }
    // The badges may be destroyed during this wait, so the token is tested before `this` is used
    // again as the context for the sheet.
    co_await repository->markViewed(card.syncId);
    if (!alive) {
        co_return;
    }
    RecapCardSheetOptions options;
    // Just one of the two dismiss options is set, the one that belongs to the badge that was
    // clicked.
    options.revealSensitive = reveal;
    options.showDailyDismissButton = !month;
    options.showMonthlyDismissButton = month;
    co_await showRecapCardSheet(*this, container, std::move(card), options);
}

}  // namespace kestrova::recaps::ui
