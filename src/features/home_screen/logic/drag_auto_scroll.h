// While a note or a folder is dragged over the note list, the list scrolls by itself near its
// top and bottom edges: slowly at a zone's inner edge, fast at the list's edge.
#pragma once

namespace kestrova::home {

// The signed speed, pixels per second (negative: up, 0: no scrolling), for a pointer at `y` of
// a list `height` tall (both in the list's own coordinates; `y` may lie outside it).
double dragAutoScrollSpeed(double y, double height);

// The next scroll offset after `elapsedSeconds` at `speed`, kept inside 0 .. `maxOffset`.
double dragAutoScrollStep(double offset, double speed, double elapsedSeconds, double maxOffset);

// True when the list at `offset` can go no further the way `speed` scrolls it (at its top, or at
// `maxOffset`). Only this ends the scrolling: a step may move by next to nothing, as when a late
// timer runs twice in a row.
bool dragAutoScrollAtEnd(double offset, double speed, double maxOffset);

}  // namespace kestrova::home
