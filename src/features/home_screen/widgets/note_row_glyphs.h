// The small vector marks of a note row, drawn with Cairo in a square: the note page with one to
// three text lines, the type glyphs of a note's visual, the checklist progress ring, the task
// checkbox, the pill icons and the quick actions' icons.
#pragma once

#include <cairomm/context.h>

#include "design/color.h"
#include "features/home_screen/logic/note_row_content.h"
#include "notes/logic/thought_visual.h"

namespace kestrova::home {

enum class RowGlyph { openLink, pin, openBeside, process, archive, check };

// The page outline with `tier` (clamped to 1..3) text lines, in a 24-unit grid scaled to `size`.
void paintNoteIcon(const Cairo::RefPtr<Cairo::Context>& cr, double x, double y, double size,
                   int tier, design::Argb color);
void paintThoughtGlyph(const Cairo::RefPtr<Cairo::Context>& cr, notes::ThoughtGlyph glyph, double x,
                       double y, double size, design::Argb color);
// The 11 px badge of a note with attachments: a paper clip on a small disc, laid at the icon's
// bottom right corner.
void paintAttachmentBadge(const Cairo::RefPtr<Cairo::Context>& cr, double x, double y,
                          design::Argb iconColor, design::Argb surface, design::Argb card);
// A faint full circle with the progress swept clockwise from the top; a check at 1 or more.
void paintProgressRing(const Cairo::RefPtr<Cairo::Context>& cr, double x, double y, double size,
                       double progress, design::Argb color);
void paintPillIcon(const Cairo::RefPtr<Cairo::Context>& cr, PillIcon icon, double x, double y,
                   double size, design::Argb color);
// The completed project's done check in a square of `size` at (x, y): the spreading ring, the
// disc in `base` with the accent's fill, and the two strokes of the check as far as `check`.
void paintDoneCheck(const Cairo::RefPtr<Cairo::Context>& cr, double x, double y, double size,
                    double check, double ring, double fill, design::Argb accent, design::Argb base);
void paintRowGlyph(const Cairo::RefPtr<Cairo::Context>& cr, RowGlyph glyph, double x, double y,
                   double size, design::Argb color);

}  // namespace kestrova::home
