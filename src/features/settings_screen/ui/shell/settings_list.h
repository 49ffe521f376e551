// The pieces every settings page is made of: a rounded card that paints the theme's surface under
// its child, a row (icon, title, optional subtitle, trailing view or chevron) and a section of
// rows on one card with thin separators.
#pragma once

#include <gtkmm/box.h>
#include <gtkmm/eventbox.h>
#include <gtkmm/image.h>
#include <gtkmm/label.h>
#include <gtkmm/switch.h>

#include <functional>
#include <optional>
#include <string>

#include "design/color.h"

namespace kestrova::settings {

// How a card fills its shape: a page's panel (the surface at the card's opacity, faint
// outline), or a section of rows (the text colour's faint tint over the surface, no outline).
enum class SettingsCardFill { panel, section };

// Paints a rounded surface under its child.
class SettingsCard : public Gtk::EventBox {
  public:
    explicit SettingsCard(double radius = 14, double fillOpacity = 0.56,
                          SettingsCardFill fill = SettingsCardFill::panel);
    ~SettingsCard() override;

  protected:
    bool on_draw(const Cairo::RefPtr<Cairo::Context>& cr) override;

  private:
    double radius_;
    double fillOpacity_;
    SettingsCardFill fill_;
    sigc::connection themeConnection_;
};

// The chevron at a row's end: 18 px, in the text colour (or `accent`) at 40 %, following the
// theme.
class SettingsChevron : public Gtk::Image {
  public:
    explicit SettingsChevron(std::optional<design::Argb> accent = std::nullopt);
    ~SettingsChevron() override;

  private:
    void restyle();

    std::optional<design::Argb> accent_;
    sigc::connection themeConnection_;
};

class SettingsListRow : public Gtk::EventBox {
  public:
    struct Options {
        std::string iconName{};
        std::string title{};
        std::string subtitle{};             // blank: none
        std::function<void()> onPressed{};  // absent: dimmed and inert
        Gtk::Widget* trailing = nullptr;    // managed by the row; absent: a chevron
        std::optional<design::Argb> accent{};
    };
    explicit SettingsListRow(Options options);
    ~SettingsListRow() override;

    const std::string& title() const { return options_.title; }
    bool enabled() const { return static_cast<bool>(options_.onPressed); }
    // What a click does; nothing while disabled.
    void activate();
    void setSubtitle(const std::string& subtitle);
    const std::string& subtitle() const { return options_.subtitle; }
    // A row whose state changes is changed in place: a list built anew would take the rows
    // from under a click on its way to one of them.
    void setOnPressed(std::function<void()> onPressed);
    // Managed by the row; null: a chevron.
    void setTrailing(Gtk::Widget* trailing);

  protected:
    bool on_button_release_event(GdkEventButton* event) override;
    bool on_key_press_event(GdkEventKey* event) override;

  private:
    void restyle();

    Options options_;
    Gtk::Box row_{Gtk::ORIENTATION_HORIZONTAL, 0};
    Gtk::Image icon_;
    Gtk::Box column_{Gtk::ORIENTATION_VERTICAL, 2};
    Gtk::Label title_;
    Gtk::Label subtitle_;
    Gtk::Widget* trailing_ = nullptr;  // the trailing view or the chevron, in row_
    sigc::connection themeConnection_;
};

// Rows on one card; the title shows above it only when not blank.
class SettingsListSection : public Gtk::Box {
  public:
    explicit SettingsListSection(const std::string& title = {});
    ~SettingsListSection() override;
    // The section manages the row.
    SettingsListRow& addRow(SettingsListRow::Options options);
    void addWidget(Gtk::Widget& widget);  // managed
    int rowCount() const { return rows_; }

  private:
    SettingsCard card_{14, 0.7, SettingsCardFill::section};
    Gtk::Box column_{Gtk::ORIENTATION_VERTICAL, 0};
    Gtk::Label* title_ = nullptr;
    int rows_ = 0;
    sigc::connection themeConnection_;
};

// A row with a title, a subtitle and a switch at its end; `onToggled` gets the new state.
class SettingsSwitchRow : public Gtk::Box {
  public:
    SettingsSwitchRow(const std::string& title, const std::string& subtitle, bool value,
                      std::function<void(bool)> onToggled, const std::string& iconName = {});
    Gtk::Switch& control() { return *switch_; }
    const std::string& title() const { return titleText_; }

  private:
    std::string titleText_;
    Gtk::Switch* switch_ = nullptr;
};

// A bold heading line.
Gtk::Label* makeSettingsHeading(const std::string& text, bool smaller = false);

}  // namespace kestrova::settings
