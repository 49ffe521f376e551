// The card that leads to another page (NavigationLinkCard) and RepaintScope, which keeps an
// expensive area's repaints apart from its surroundings. The settings pages group their rows with
// the settings screen's own SettingsListSection.
#pragma once

#include <gtkmm/box.h>
#include <gtkmm/eventbox.h>
#include <gtkmm/image.h>
#include <gtkmm/label.h>

#include <functional>
#include <string>

#include "design/color.h"

namespace kestrova::design {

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

}  // namespace kestrova::design
