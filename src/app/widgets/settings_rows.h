// The grouped rows of every settings page (SettingsSection, SettingsRow), the card that leads to
// another page (NavigationLinkCard) and RepaintScope, which keeps an expensive area's repaints
// apart from its surroundings.
#pragma once

#include <gtkmm/box.h>
#include <gtkmm/eventbox.h>
#include <gtkmm/image.h>
#include <gtkmm/label.h>

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "design/color.h"

namespace kestrova::app {

// A row: icon, title over an optional subtitle, and a trailing view or a chevron. Without a
// press action the row is disabled and dimmed.
class SettingsRow : public Gtk::EventBox {
  public:
    struct Options {
        std::string iconName{};  // an icon-theme name
        std::string title{};
        std::string subtitle{};               // empty or blank: none
        std::function<void()> onPressed{};    // absent: disabled
        Gtk::Widget* trailing = nullptr;      // absent: a chevron; owned by the caller
        std::optional<design::Argb> color{};  // absent: the theme's text colour / primary
    };

    explicit SettingsRow(Options options);
    ~SettingsRow() override;

    bool enabled() const { return static_cast<bool>(options_.onPressed); }
    bool showsChevron() const { return options_.trailing == nullptr; }
    bool showsSubtitle() const;
    // Runs the press action (what a click does); nothing when disabled.
    void activate();

  protected:
    bool on_button_press_event(GdkEventButton* event) override;
    bool on_button_release_event(GdkEventButton* event) override;
    bool on_enter_notify_event(GdkEventCrossing* event) override;
    bool on_leave_notify_event(GdkEventCrossing* event) override;
    bool on_key_press_event(GdkEventKey* event) override;
    bool on_draw(const Cairo::RefPtr<Cairo::Context>& cr) override;

  private:
    void restyle();

    Options options_;
    Gtk::Box row_{Gtk::ORIENTATION_HORIZONTAL, 0};
    Gtk::Image icon_;
    Gtk::Box column_{Gtk::ORIENTATION_VERTICAL, 2};
    Gtk::Label title_;
    Gtk::Label subtitle_;
    Gtk::Image chevron_;
    bool hovered_ = false;
    bool pressed_ = false;
    sigc::connection themeConnection_;
};

// A titled group of rows on one rounded card, with thin dividers between rows.
class SettingsSection : public Gtk::Box {
  public:
    explicit SettingsSection(std::string title);
    ~SettingsSection() override;

    // Adds a row the section owns, or one the caller owns.
    SettingsRow& addRow(SettingsRow::Options options);
    void addRow(Gtk::Widget& row);

    bool showsTitle() const;
    int rowCount() const { return static_cast<int>(rows_.size()); }

  private:
    class Card;
    std::string titleText_;
    Gtk::Label title_;
    std::unique_ptr<Card> card_;
    std::vector<Gtk::Widget*> rows_;
    std::vector<std::unique_ptr<Gtk::Widget>> owned_;
};

// A rounded card with an icon, a bold title over a subtitle and a chevron; runs its action.
class NavigationLinkCard : public Gtk::EventBox {
  public:
    NavigationLinkCard(std::string iconName, std::string title, std::string subtitle,
                       std::function<void()> onPressed);
    ~NavigationLinkCard() override;
    void activate();

  protected:
    bool on_button_release_event(GdkEventButton* event) override;
    bool on_key_press_event(GdkEventKey* event) override;
    bool on_draw(const Cairo::RefPtr<Cairo::Context>& cr) override;
    bool on_enter_notify_event(GdkEventCrossing* event) override;
    bool on_leave_notify_event(GdkEventCrossing* event) override;

  private:
    std::function<void()> onPressed_;
    Gtk::Box row_{Gtk::ORIENTATION_HORIZONTAL, 12};
    Gtk::Image icon_;
    Gtk::Box column_{Gtk::ORIENTATION_VERTICAL, 2};
    Gtk::Label title_;
    Gtk::Label subtitle_;
    Gtk::Image chevron_;
    bool hovered_ = false;
    sigc::connection themeConnection_;
};

// Paints the wrapped view on a window of its own, so its repaints and its parent's stay apart.
class RepaintScope : public Gtk::EventBox {
  public:
    explicit RepaintScope(Gtk::Widget& child);  // owned by the caller
};

}  // namespace kestrova::app
