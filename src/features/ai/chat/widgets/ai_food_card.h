// AiFoodCard: one food under a reply: its name, the five values per 100 g at a glance and, on
// request, the details (sugar, fat and salt, vitamins, minerals), with a link to the food's page
// in the source table that goes through the panel's link handler. It changes nothing but its
// own expanded state.
#pragma once

#include <gtkmm/box.h>
#include <gtkmm/button.h>
#include <gtkmm/cssprovider.h>
#include <gtkmm/frame.h>
#include <gtkmm/image.h>
#include <gtkmm/label.h>
#include <gtkmm/revealer.h>

#include <functional>
#include <memory>
#include <string>

#include "design/theme/app_theme_mode.h"
#include "features/ai/chat/cards/ai_food_card_rows.h"

namespace kestrova::ai {

class AiFoodCard : public Gtk::Frame {
  public:
    static constexpr int kExpandMilliseconds = 180;

    AiFoodCard(const nutrition::NutritionFoodCard& card,
               std::function<void(const std::string& uri)> openLink);
    ~AiFoodCard() override;

    // "food_card_<id>": a re-rendered reply reuses the card of the same key.
    const std::string& key() const { return rows_.key; }
    const AiFoodCardRows& rows() const { return rows_; }
    bool expanded() const { return expanded_; }
    void toggle();
    void openSource();
    Gtk::Button& sourceButton() { return *source_; }
    Gtk::Button& detailsButton() { return *details_; }
    Gtk::Revealer& detailsRevealer() { return *revealer_; }

  private:
    void build();
    void updateToggle();

    AiFoodCardRows rows_;
    std::string url_;
    std::function<void(const std::string&)> openLink_;
    bool expanded_ = false;
    Gtk::Box column_{Gtk::ORIENTATION_VERTICAL, 8};
    // Children of the column, rebuilt with the theme.
    Gtk::Revealer* revealer_ = nullptr;
    Gtk::Button* source_ = nullptr;
    Gtk::Button* details_ = nullptr;
    Gtk::Label* detailsLabel_ = nullptr;
    Gtk::Image* detailsIcon_ = nullptr;
    Glib::RefPtr<Gtk::CssProvider> css_;
    design::AppThemeMode builtMode_{};
    sigc::connection themeChanged_;
};

// What the conversation places under a reply for each card of its stored cards JSON
// (`nutrition::foodCardsFromJson`).
std::unique_ptr<AiFoodCard> makeAiFoodCard(const nutrition::NutritionFoodCard& card,
                                           std::function<void(const std::string& uri)> openLink);

}  // namespace kestrova::ai
