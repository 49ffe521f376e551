// The texts a drawn widget (the note list's canvas, whose rows are painted, not widgets) put on
// screen, frame by frame: every Pango layout shown while that widget draws is recorded with where
// it was drawn, so a journey can tell what a frame showed without reading glyphs off pixels.
#pragma once

#include <gtk/gtk.h>

#include <functional>
#include <string>
#include <vector>

namespace kestrova::journeys {

struct DrawnText {
    std::string text;
    double x = 0;  // the layout's top left in the widget's own coordinates
    double y = 0;
};

using DrawnFrame = std::vector<DrawnText>;

// From now on, records the frames of every widget `isWatched` picks (asked at each draw). Call
// before the start to see the first frame.
void recordDrawnFrames(std::function<bool(GtkWidget*)> isWatched);
// The frames recorded so far, oldest first.
const std::vector<DrawnFrame>& drawnFrames();

// The note list's canvas (the drawing area inside "home-note-list").
bool isNoteListCanvas(GtkWidget* widget);

}  // namespace kestrova::journeys
