// The single icon of a note drawn from its traits (tabs, cards and other lists of notes): the
// task's checkbox, the festive mark of a note that belongs to the current festive event, the
// note's type glyph, or the page with one to three lines; a blank square while the note's traits
// are not known.
#pragma once

#include <cairomm/context.h>
#include <gtkmm/drawingarea.h>

#include <optional>
#include <string>

#include "notes/logic/thought_traits.h"

namespace kestrova::home {

// `festiveEventId`: the current festive event (none outside events).
void paintThoughtGlyphIcon(const Cairo::RefPtr<Cairo::Context>& cr,
                           const notes::ThoughtTraits& traits, double x, double y, double size,
                           const std::optional<std::string>& festiveEventId = std::nullopt);

class ThoughtGlyphIcon : public Gtk::DrawingArea {
  public:
    explicit ThoughtGlyphIcon(double size);
    // None draws nothing (the blank square of a note whose label is still loading).
    void setTraits(std::optional<notes::ThoughtTraits> traits);
    const std::optional<notes::ThoughtTraits>& traits() const { return traits_; }
    void setFestiveEvent(std::optional<std::string> eventId);
    const std::optional<std::string>& festiveEvent() const { return festiveEventId_; }

  protected:
    bool on_draw(const Cairo::RefPtr<Cairo::Context>& cr) override;

  private:
    double size_;
    std::optional<notes::ThoughtTraits> traits_;
    std::optional<std::string> festiveEventId_;
};

}  // namespace kestrova::home
