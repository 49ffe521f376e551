// The theme in force on screen: one GTK CSS provider per theme, swapped at once when the theme
// changes, while the colours of drawn views move from the old theme to the new one over 200 ms.
// Drawn views read drawn() and redraw on signalChanged(). Also the ambient reduced-motion flag
// (gtk-enable-animations) and the window density.
#pragma once

#include <gtkmm/cssprovider.h>
#include <gtkmm/widget.h>
#include <sigc++/signal.h>

#include <map>

#include "design/density.h"
#include "design/theme/app_theme_data.h"

namespace kestrova::design {

// The theme's CSS sits just below the application priority that screens give their own CSS: a
// screen's rules (the composer's transparent field) win over the theme's whether the theme was
// installed before them or swapped in after. Provider priority decides before specificity in
// GTK, and equal priorities go by the order they were added.
inline constexpr guint kThemeCssPriority = GTK_STYLE_PROVIDER_PRIORITY_APPLICATION - 1;

class ThemeRuntime {
  public:
    static constexpr double kTransitionSeconds = 0.2;

    static ThemeRuntime& instance();

    // Installs `mode` on the default screen. With `animate`, drawn colours interpolate over
    // 200 ms (linear); the CSS changes at once.
    void apply(AppThemeMode mode, bool animate = true);
    AppThemeMode mode() const noexcept { return target_.mode; }
    const AppThemeData& target() const noexcept { return target_; }
    // The colours drawn views use now (mid-transition values while animating).
    const AppThemeData& drawn() const noexcept { return drawn_; }
    sigc::signal<void()>& signalChanged() { return changed_; }

    // True when the desktop asks for no animations.
    static bool reducedMotion();
    // The density of the window holding `widget` (pointer when it has none yet).
    static AppDensity densityOf(const Gtk::Widget& widget);

  private:
    ThemeRuntime();
    bool onTick();

    AppThemeData from_;
    AppThemeData target_;
    AppThemeData drawn_;
    std::map<AppThemeMode, Glib::RefPtr<Gtk::CssProvider>> providers_;
    Glib::RefPtr<Gtk::CssProvider> installed_;
    gint64 startMicros_ = 0;
    sigc::connection tick_;
    sigc::signal<void()> changed_;
};

}  // namespace kestrova::design
