// The round, labelled action buttons of the note menus, the wrapping grid that gives each the
// same tile width, and the elevated panel that holds header rows, the grid and a footer.
#pragma once

#include <gtkmm/box.h>
#include <gtkmm/grid.h>
#include <gtkmm/scrolledwindow.h>

#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "design/contextual/contextual_action.h"
#include "design/icons/app_icon.h"
#include "design/prism/prism_tokens.h"
#include "design/widgets/drawn_view.h"

namespace kestrova::design {

class AppContextualActionButton : public DrawnView {
  public:
    AppContextualActionButton(AppIcon icon, std::string label, Argb accent, double size = 68);

    // Draws the glyph itself in a square of `size` at the origin, in `colour` (the icon's
    // place and colour rules stay the button's).
    using GlyphPainter =
        std::function<void(const Cairo::RefPtr<Cairo::Context>& cr, double size, Argb colour)>;

    void setOnPressed(std::function<void()> onPressed);
    // Becoming selected sweeps the ring in (at once under reduced motion); `animate` false shows
    // the finished ring at once, as a button made selected does.
    void setSelected(bool selected, bool animate = true);
    void setIcon(AppIcon icon);
    void setGlyphPainter(GlyphPainter painter);
    // The caption, tooltip and accessible name ("Pin" / "Unpin").
    void setLabel(std::string label);
    void setAccent(Argb accent);
    void setFillColor(std::optional<Argb> fill);
    void setTooltip(const std::string& tooltip) { set_tooltip_text(tooltip); }
    // Fills the glyph (top left to bottom right) on an enabled button; ignored when disabled.
    void setIconGradient(std::optional<Gradient> gradient);
    // Set by the grid; 80 without one.
    void setTileWidth(std::optional<double> width);
    double ringValue() const { return ring_.value(); }
    bool enabled() const { return static_cast<bool>(onPressed_); }
    void tap();

  protected:
    bool on_draw(const Cairo::RefPtr<Cairo::Context>& cr) override;
    bool on_button_press_event(GdkEventButton* event) override;
    bool on_button_release_event(GdkEventButton* event) override;
    bool on_leave_notify_event(GdkEventCrossing* event) override;
    // Enter or Space runs the action of the focused button.
    bool on_key_press_event(GdkEventKey* event) override;
    void get_preferred_width_vfunc(int& minimum, int& natural) const override;
    void get_preferred_height_vfunc(int& minimum, int& natural) const override;

  private:
    void setPressed(bool pressed);
    void paintRing(const Cairo::RefPtr<Cairo::Context>& cr, const ContextualButtonColors& c,
                   double v);

    void paintGlyph(const Cairo::RefPtr<Cairo::Context>& cr, double x, double size, Argb colour);

    AppIcon icon_;
    GlyphPainter glyphPainter_;
    std::string label_;
    Argb accent_;
    double size_;
    std::optional<Argb> fill_;
    std::optional<Gradient> iconGradient_;
    std::optional<double> tileWidth_;
    std::function<void()> onPressed_;
    bool selected_ = false;
    bool pressed_ = false;
    AnimationController ring_{0.5};
    AnimationController press_{0.12};
};

class AppContextualActionGrid : public Gtk::Grid {
  public:
    explicit AppContextualActionGrid(ContextualGridSpec spec = {});
    // The grid does not own the buttons.
    void setActions(std::vector<AppContextualActionButton*> actions);
    ContextualGridLayout layout() const { return layout_; }

  protected:
    void on_size_allocate(Gtk::Allocation& allocation) override;

  private:
    void relayout(ContextualGridLayout layout);
    ContextualGridSpec spec_;
    std::vector<AppContextualActionButton*> actions_;
    ContextualGridLayout layout_{0, 0};
};

class AppContextualMenuPanel : public Gtk::Box {
  public:
    AppContextualMenuPanel(std::vector<Gtk::Widget*> header, AppContextualActionGrid& grid,
                           Gtk::Widget* footer);

  protected:
    bool on_draw(const Cairo::RefPtr<Cairo::Context>& cr) override;

  private:
    Gtk::ScrolledWindow scroller_;
    std::vector<std::unique_ptr<Gtk::Widget>> dividers_;
    sigc::connection themeConnection_;
};

}  // namespace kestrova::design
