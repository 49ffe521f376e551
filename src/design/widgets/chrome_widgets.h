// The quiet chrome on top of content: a transparent square icon button with a soft pressed
// state, a row of them that can float as one rounded glass group, and a transparent app bar.
#pragma once

#include <gtkmm/box.h>
#include <gtkmm/label.h>

#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "design/chrome/chrome_metrics.h"
#include "design/icons/app_icon.h"
#include "design/widgets/drawn_view.h"

namespace kestrova::design {

class AppTransparentIconButton : public DrawnView {
  public:
    AppTransparentIconButton(AppIcon icon, std::string semanticLabel, std::string tooltip);

    void setOnPressed(std::function<void()> onPressed);
    void setColor(std::optional<Argb> color, std::optional<Argb> disabledColor = {});
    // A soft glow of the icon's own shape under it (a shadow of `color`, CSS blur radius `blur`).
    void setGlow(std::optional<Argb> color, double blur = 10);
    std::optional<Argb> glow() const { return glow_; }
    void setSize(std::optional<double> size);
    void setSelected(bool selected);
    // Set by a floating row around the button.
    void setInGroup(bool inGroup);
    // A press action and not made insensitive (set_sensitive(false) turns a button off too).
    bool enabled() const { return static_cast<bool>(onPressed_) && is_sensitive(); }
    IconButtonMetrics metrics() const;
    double scaleTarget() const;
    // Runs the press action of an enabled button, as a click or Enter would.
    void tap();

  protected:
    bool on_draw(const Cairo::RefPtr<Cairo::Context>& cr) override;
    bool on_button_press_event(GdkEventButton* event) override;
    bool on_button_release_event(GdkEventButton* event) override;
    bool on_enter_notify_event(GdkEventCrossing* event) override;
    bool on_leave_notify_event(GdkEventCrossing* event) override;
    // Enter or Space presses the focused button.
    bool on_key_press_event(GdkEventKey* event) override;
    void get_preferred_width_vfunc(int& minimum, int& natural) const override;
    void get_preferred_height_vfunc(int& minimum, int& natural) const override;

  private:
    void animateScale();
    void onStateFlagsChanged(Gtk::StateFlags previous);

    AppIcon icon_;
    std::function<void()> onPressed_;
    std::optional<Argb> color_, disabledColor_;
    std::optional<Argb> glow_;
    double glowBlur_ = 10;
    std::optional<double> size_;
    bool selected_ = false;
    bool inGroup_ = false;
    bool pressed_ = false;
    bool hovered_ = false;
    double scaleFrom_ = 1.0;
    double scaleTo_ = 1.0;
    AnimationController scale_{0.12, 1.0};
    AnimationController fill_{0.2, 0.0};
};

class AppTransparentIconButtonRow : public Gtk::Box {
  public:
    AppTransparentIconButtonRow(std::vector<AppTransparentIconButton*> children, bool floating,
                                std::optional<double> buttonSize = {},
                                std::optional<Argb> borderColor = {});
    ~AppTransparentIconButtonRow() override;

  protected:
    bool on_draw(const Cairo::RefPtr<Cairo::Context>& cr) override;

  private:
    bool floating_;
    std::optional<double> buttonSize_;
    std::optional<Argb> borderColor_;
    std::vector<std::unique_ptr<Gtk::Widget>> dividers_;
};

class TranslucentAppBar : public Gtk::Box {
  public:
    // `spacing`: between the bar's children and between its actions.
    explicit TranslucentAppBar(std::optional<double> toolbarHeight = {}, int spacing = 0);
    void setTitle(Gtk::Widget& title);
    void addAction(Gtk::Widget& action);
    double preferredHeight() const { return height_; }

  protected:
    bool on_draw(const Cairo::RefPtr<Cairo::Context>& cr) override;

  private:
    double height_;
    Gtk::Box actions_{Gtk::ORIENTATION_HORIZONTAL};
};

}  // namespace kestrova::design
