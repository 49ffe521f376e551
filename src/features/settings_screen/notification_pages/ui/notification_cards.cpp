/*
 * Builds the cards of the notification pages from ready-made state and hands the user's input to
 * callbacks. The cards read and write no preferences themselves: the page computes the state,
 * passes it in and builds new cards when it changes. A type card ties its drop-down to
 * leadTimeChoices by row number, both when it is filled and when a choice is read back.
 */
#include "features/settings_screen/notification_pages/ui/notification_cards.h"

#include <gtkmm/label.h>

namespace kestrova::settings {

// The state is moved into state_ first, and everything after reads state_, as the parameter is
// then emptied.
NotificationTypeCard::NotificationTypeCard(NotificationTypeCardState state,
                                           std::function<void(bool)> onToggled,
                                           std::function<void(std::int64_t)> onLead)
    : state_(std::move(state)) {
    set_name("notification-type-card");
    column_.set_margin_start(12);
    column_.set_margin_end(12);
    column_.set_margin_top(12);
    column_.set_margin_bottom(12);
    add(column_);
    row_ = Gtk::make_managed<SettingsSwitchRow>(state_.title, state_.description, state_.on,
                                                std::move(onToggled));
    // The column's margin of 12 already keeps the row off the card's edge.
    row_->set_margin_start(0);
    row_->set_margin_end(0);
    // Only the master switch locks this control. A kind that is merely off must stay switchable,
    // while its lead time is locked further down.
    row_->control().set_sensitive(!state_.disabled);
    column_.pack_start(*row_, Gtk::PACK_SHRINK);

    auto* label = Gtk::make_managed<Gtk::Label>("Lead time:");
    label->set_xalign(0);
    leadRow_.pack_start(*label, Gtk::PACK_SHRINK);
    // Mapped to a known choice, so the loop below always finds a row to select; a stored 45
    // selects "At time".
    const std::int64_t shown = shownLeadMinutes(state_.leadMinutes);
    const auto& choices = leadTimeChoices();
    for (std::size_t i = 0; i < choices.size(); ++i) {
        // The minutes serve as the row's id and the label as its text.
        lead_.append(std::to_string(choices[i].minutes), choices[i].label);
        if (choices[i].minutes == shown) {
            lead_.set_active(static_cast<int>(i));
        }
    }
    lead_.set_sensitive(state_.leadEditable());
    // Connected after the shown entry is set, so only the user's choice reaches the store.
    lead_.signal_changed().connect([this, onLead = std::move(onLead)] {
        // The row number is -1 when nothing is selected, and that must not be used as an index.
        // Row 3 reports 15 minutes.
        const int index = lead_.get_active_row_number();
        if (index >= 0 && onLead) {
            onLead(leadTimeChoices()[static_cast<std::size_t>(index)].minutes);
        }
    });
    leadRow_.pack_start(lead_, Gtk::PACK_SHRINK);
    column_.pack_start(leadRow_, Gtk::PACK_SHRINK);
}

// Reports 0, the minutes of "At time", when no row is selected.
std::int64_t NotificationTypeCard::shownLead() const {
    const int index = lead_.get_active_row_number();
    return index < 0 ? 0 : leadTimeChoices()[static_cast<std::size_t>(index)].minutes;
}

NotificationSwitchCard::NotificationSwitchCard(const std::string& iconName,
                                               const std::string& title,
                                               const std::string& description, bool value,
                                               std::function<void(bool)> onToggled) {
    set_name("notification-switch-card");
    // The row is managed and the card becomes its parent, so row_ is valid as long as the card
    // keeps it.
    row_ = Gtk::make_managed<SettingsSwitchRow>(title, description, value, std::move(onToggled),
                                                iconName);
    row_->set_margin_start(12);
    row_->set_margin_end(12);
    row_->set_margin_top(2);
    row_->set_margin_bottom(2);
    add(*row_);
}

design::NavigationLinkCard* makeNavigationLinkCard(const std::string& iconName,
                                                   const std::string& title,
                                                   const std::string& text,
                                                   std::function<void()> onPressed,
                                                   design::NavigationLinkCard** card) {
    auto* made =
        Gtk::make_managed<design::NavigationLinkCard>(iconName, title, text, std::move(onPressed));
    // Gives the caller the typed pointer for later access, besides the returned one used for
    // packing; null skips this.
    if (card != nullptr) {
        *card = made;
    }
    return made;
}

}  // namespace kestrova::settings
