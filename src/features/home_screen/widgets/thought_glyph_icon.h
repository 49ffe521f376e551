// The single icon of a note drawn from its traits (tabs, cards and other lists of notes): the
// task's checkbox, the note's type glyph, or the page with one to three lines; a blank square
// while the note's traits are not known.
#pragma once

#include <cairomm/context.h>
#include <gtkmm/drawingarea.h>

#include <optional>

#include "features/home_screen/logic/thought_traits.h"

namespace kestrova::home {

void paintThoughtGlyphIcon(const Cairo::RefPtr<Cairo::Context>& cr,
                           const notes::ThoughtTraits& traits, double x, double y, double size);

class ThoughtGlyphIcon : public Gtk::DrawingArea {
  public:
    explicit ThoughtGlyphIcon(double size);
    // None draws nothing (the blank square of a note whose label is still loading).
    void setTraits(std::optional<notes::ThoughtTraits> traits);
    const std::optional<notes::ThoughtTraits>& traits() const { return traits_; }

  protected:
    bool on_draw(const Cairo::RefPtr<Cairo::Context>& cr) override;

  private:
    double size_;
    std::optional<notes::ThoughtTraits> traits_;
};

}  // namespace kestrova::home
