// Keeping the caret on screen when the document scrolls inside an outer scroller (the text view
// is laid out at its full height, so its own scroll_mark_onscreen has nothing to move), and the
// reading column of the note: side insets and a capped line length on wide panes.
#pragma once

#include <optional>

namespace kestrova::thought_editor::view {

// Space kept between the caret and the scroller's top or bottom edge once it was scrolled to.
inline constexpr double kCaretRevealMargin = 24;

// The scroll value that brings [top, bottom] (content coordinates) into a page of `pageSize`
// starting at `value`, moving as little as possible and keeping `margin` clear on the side it
// moves to; none when the range already shows (with the margin below it, where the content
// reaches that far). A range taller than the page shows its top. The
// value stays within 0 .. upper - pageSize.
std::optional<double> scrollValueRevealing(double value, double pageSize, double upper, double top,
                                           double bottom, double margin = kCaretRevealMargin);

// Page Up (count < 0) and Page Down (count > 0): the scroll value one page on per count, within
// 0 .. upper - pageSize.
double scrollValueAfterPages(double value, double pageSize, double upper, int count);

// The document's reading column: the longest line is 640 wide, inside side insets of 16 in a pane
// (8 around the body plus 8 inside it) or 20 in the full-window editor.
inline constexpr int kReadingLineWidth = 640;
struct ReadingColumn {
    int sideInset = 0;  // left and right margin of the text
    int maxWidth = 0;   // the widest the document view is laid out
};
ReadingColumn readingColumnFor(bool embedded);

}  // namespace kestrova::thought_editor::view
