// AiFoodCard: one food under a reply: its name, the five values per 100 g at a glance and, on
// request, the details (sugar, fat and salt, vitamins, minerals), with a link to the food's page
// in the source table that goes through the panel's link handler. It changes nothing but its
// own expanded state.
#pragma once

#include <gtkmm/box.h>
#include <gtkmm/button.h>
#include <gtkmm/frame.h>
#include <gtkmm/image.h>
#include <gtkmm/label.h>
#include <gtkmm/revealer.h>

#include <functional>
#include <string>

#include "features/ai/chat/cards/ai_food_card_rows.h"

namespace kestrova::ai {

class AiFoodCard : public Gtk::Frame {
  public:
    static constexpr int kExpandMilliseconds = 180;

    AiFoodCard(const nutrition::NutritionFoodCard& card,
               std::function<void(const std::string& uri)> openLink);

    // "food_card_<id>": a re-rendered reply reuses the card of the same key.
    const std::string& key() const { return rows_.key; }
    const AiFoodCardRows& rows() const { return rows_; }
    bool expanded() const { return expanded_; }
    void toggle();
    void openSource();
    Gtk::Button& sourceButton() { return source_; }
    Gtk::Button& detailsButton() { return details_; }
    Gtk::Revealer& detailsRevealer() { return revealer_; }

  private:
    void updateToggle();

    AiFoodCardRows rows_;
    std::string url_;
    std::function<void(const std::string&)> openLink_;
    bool expanded_ = false;
    Gtk::Box column_{Gtk::ORIENTATION_VERTICAL, 8};
    Gtk::Revealer revealer_;
    Gtk::Button source_;
    Gtk::Button details_;
    Gtk::Label detailsLabel_;
    Gtk::Image detailsIcon_;
};

}  // namespace kestrova::ai
