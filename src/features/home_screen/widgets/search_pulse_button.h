// The home header's search button ("home-header-search-button"): a search glyph that pulses to
// 1.12 times its size when a search starts (the rail layout and the phone have no sidebar
// search field, so this is where a search shows it started). Ink themes draw the plain glyph in
// their text colour, the others the glass one at 24.
#pragma once

#include <gtkmm/box.h>
#include <gtkmm/button.h>
#include <gtkmm/drawingarea.h>

#include "design/widgets/marks.h"

#include "features/home_screen/logic/search_pulse.h"

namespace kestrova::home {

class SearchPulseButton : public Gtk::Button {
  public:
    SearchPulseButton();
    ~SearchPulseButton() override;

    void pulse();
    // The glyph's size factor now (1.0 at rest).
    double iconScale() const;

  private:
    bool onDraw(const Cairo::RefPtr<Cairo::Context>& cr);
    void applyTheme();
    static double nowMs();

    Gtk::Box glyphs_;
    Gtk::DrawingArea glyph_;
    design::RurorIcon ruror_{design::AppIcon::search, 24};
    sigc::connection themeChanged_;
    SearchIconPulse pulse_;
    guint tick_ = 0;
};

}  // namespace kestrova::home
