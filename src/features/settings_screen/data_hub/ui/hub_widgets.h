// The small pieces every page of the data hub is made of: a page with its title bar, a titled
// section of rows, a row (icon, title, subtitle, accent), the tinted box, and the common action
// page (what it does, what it costs, one button).
#pragma once

#include <gtkmm/box.h>
#include <gtkmm/button.h>
#include <gtkmm/label.h>

#include <functional>
#include <string>

namespace kestrova::settings_data {

enum class HubAccent { none, orange, red, green };

void ensureHubStyles();

// A title bar (back button with the tooltip "Back", centred title) over a scrolling body at
// most 720 px wide.
class HubPage : public Gtk::Box {
  public:
    HubPage(const std::string& title, std::function<void()> onBack);
    Gtk::Box& body() { return body_; }
    Gtk::Button& backButton() { return back_; }
    const std::string& title() const { return title_; }

  private:
    std::string title_;
    Gtk::Button back_;
    Gtk::Box body_{Gtk::ORIENTATION_VERTICAL, 16};
};

class HubSection : public Gtk::Box {
  public:
    explicit HubSection(const std::string& title);
    Gtk::Button& addRow(const std::string& iconName, const std::string& title,
                        const std::string& subtitle, HubAccent accent,
                        std::function<void()> onPressed);

  private:
    Gtk::Box card_{Gtk::ORIENTATION_VERTICAL, 0};
};

// A box tinted with the accent, holding an optional icon and a wrapped text in that accent.
Gtk::Box& tintedBox(Gtk::Box& parent, HubAccent accent, const std::string& text,
                    const std::string& iconName = {});
// A filled button in the accent colour with an icon, aligned to the start.
Gtk::Button& accentButton(Gtk::Box& parent, HubAccent accent, const std::string& iconName,
                          const std::string& label);

// The common action page: icon and title, the description, the warning in a tinted box and one
// button that runs the action.
class ActionDetailScreen : public HubPage {
  public:
    struct Spec {
        std::string title;
        std::string description;
        std::string warning;
        std::string iconName;
        HubAccent accent = HubAccent::red;
        std::string buttonLabel;
        std::function<void()> action;
        // The panel's heading and the line under it, when they differ from the bar's title.
        std::string heading;
        std::string subheading;
        std::string warningIcon;
    };
    ActionDetailScreen(Spec spec, std::function<void()> onBack);
    Gtk::Button& actionButton() { return *button_; }

  private:
    Gtk::Button* button_ = nullptr;
};

}  // namespace kestrova::settings_data
