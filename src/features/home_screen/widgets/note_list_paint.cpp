/*
 * Turns one list entry into its height, its indent and its drawing in the current theme. paintRow
 * first asks rowHeight and rowIndent for the row's box, so the drawing depends on the same rules
 * as the layout. Guide lines come first; a section header or a note row then finishes on its own
 * path and returns, while folders, hints and "show more" rows share a background, their own
 * content and a selection frame. Everything needed beyond the theme is passed in, and nothing is
 * kept between calls.
 */
#include "features/home_screen/widgets/note_list_paint.h"

#include <glib.h>

#include <algorithm>
#include <cmath>
#include <memory>

#include "design/widgets/cairo_effects.h"
#include "design/widgets/text_painter.h"
#include "design/widgets/theme_runtime.h"
#include "features/festive/widgets/festive_figures.h"
#include "features/home_screen/logic/note_sections.h"
#include "features/home_screen/widgets/note_row_paint.h"
#include "notes/logic/river_colors.h"
#include "notes/logic/thought_traits.h"

namespace kestrova::home {

namespace {

namespace cairo = design::cairo;
using design::Argb;
using design::withOpacity;

constexpr double kDisclosureWidth = 22;

// Nesting deeper than kMaxGuideLevels adds no further indent, so deep rows keep room for their
// text.
int levels(const NoteListEntry& e) {
    return std::min(static_cast<int>(e.guideColors.size()), kMaxGuideLevels);
}

void roundedFill(const Cairo::RefPtr<Cairo::Context>& cr, double x, double y, double w, double h,
                 double r, Argb color) {
    cairo::roundedRect(cr, x, y, w, h, r);
    cairo::setColor(cr, color);
    cr->fill();
}

}  // namespace

// A note's height comes from noteRowHeight and may vary with the measure; the other kinds have
// fixed heights and ignore it.
double rowHeight(const NoteListEntry& e, const RowMeasure* measure) {
    switch (e.kind) {
        case NoteListEntryKind::sectionHeader:
            return 38;
        case NoteListEntryKind::folder:
            return 34;
        case NoteListEntryKind::folderHint:
        case NoteListEntryKind::folderMore:
            return 28;
        case NoteListEntryKind::thought:
            return noteRowHeight(e, measure);
    }
    // Reached only by a value outside the listed kinds, which is then measured as a note row.
    return noteRowHeight(e, measure);
}

// A row inside two open folders starts at 6 + 20 * 2 = 46.
double rowIndent(const NoteListEntry& e) {
    return kListPaddingX + kIndentPerLevel * levels(e);
}

// x is in the list's coordinates, since the indent is included in the left edge. The box is 26
// wide and excludes its right end, where the folder mark begins: for an unindented folder it runs
// from 6 up to, but not including, 32.
bool inDisclosure(const NoteListEntry& e, double x) {
    const double left = rowIndent(e);
    return e.kind == NoteListEntryKind::folder && x >= left && x < left + kDisclosureWidth + 4;
}

void paintRow(Gtk::Widget& widget, const Cairo::RefPtr<Cairo::Context>& cr, const NoteListEntry& e,
              double y, double width, const RowPaintState& state, const DateTime& now) {
    const design::AppThemeData& theme = design::ThemeRuntime::instance().drawn();
    const design::InkTokens ink = theme.inkTokens();
    const Argb primary = theme.scheme.primary;
    // The note height must be worked out from the same width, time, event and accent that the
    // painting uses, or the guide lines would not match the row.
    const RowMeasure measure{&widget,          state.texts, width, now, state.note.festiveEventId,
                             state.note.accent};
    const double h = rowHeight(e, &measure);
    const double left = rowIndent(e);
    const double right = width - kListPaddingX;

    // Guide lines, one per enclosing open folder, in its colour.
    const int n = levels(e);
    // When there are more colours than drawn levels, the outermost are dropped. With five colours
    // and three levels, skip is 2 and the colours at 2, 3 and 4 are drawn, so the innermost folder
    // keeps its line.
    const std::size_t skip = e.guideColors.size() - static_cast<std::size_t>(n);
    for (int i = 0; i < n; ++i) {
        // The first line is centred at 16.5, the next at 36.5.
        const double gx = kListPaddingX + kIndentPerLevel * i + 10.5;
        cr->move_to(gx, y);
        cr->line_to(gx, y + h);
        cairo::setColor(cr, withOpacity(e.guideColors[skip + i], 0.55));
        cr->set_line_width(1.5);
        cr->stroke();
    }

    if (e.kind == NoteListEntryKind::sectionHeader) {
        const design::TextSpec spec{12.5, 600, 0, "Inter", 2, right - left - 14};
        if (state.texts == nullptr) {
            design::drawText(widget, cr, e.label, spec, ink.textTertiary, left + 14, y + 16,
                             design::TextAnchor::topLeft);
            return;
        }
        // Through the list's layouts: a saved note's row patch draws the header beside it on
        // every save, and its text does not change.
        cr->save();
        cairo::setColor(cr, ink.textTertiary);
        cr->move_to(left + 14, y + 16);
        state.texts->layout(widget, e.label, spec)->show_in_cairo_context(cr);
        cr->restore();
        return;
    }
    if (e.kind == NoteListEntryKind::thought) {
        // The four general states replace whatever state.note holds for them; its other flags pass
        // through. The note row draws its own background and selection, hence the return before
        // the shared ones below.
        NoteRowFlags flags = state.note;
        flags.hovered = state.hovered;
        flags.selected = state.selected;
        flags.open = state.open;
        flags.dropTarget = state.dropTarget;
        paintNoteRow(widget, cr, e, y, width, flags, now, state.texts, state.cursedBadge);
        return;
    }
    // One fill is chosen, in the order drop target, open, hovered: an open row under the pointer
    // keeps its open tint.
    if (state.hovered || state.dropTarget || state.open) {
        const Argb fill = state.dropTarget ? withOpacity(primary, 0.16)
                          : state.open     ? withOpacity(primary, 0.07)
                                           : ink.hoverFill;
        roundedFill(cr, left, y + 1, right - left, h - 2, 8, fill);
    }
    switch (e.kind) {
        case NoteListEntryKind::folder: {
            const Argb color = riverDisplayColor(e.river->id, e.river->colorValue);
            // Disclosure triangle.
            cr->save();
            // The triangle is drawn around its own centre, so a quarter turn makes the
            // right-pointing shape point down. The restore afterwards brings back list coordinates
            // for the folder mark.
            cr->translate(left + 11, y + h / 2);
            if (e.isExpanded) {
                cr->rotate(M_PI / 2);
            }
            cr->move_to(-3, -5);
            cr->line_to(4, 0);
            cr->line_to(-3, 5);
            cr->close_path();
            cairo::setColor(cr, ink.textTertiary);
            cr->fill();
            cr->restore();
            // Folder mark in the folder's colour.
            roundedFill(cr, left + 26, y + h / 2 - 7, 16, 13, 3, color);
            // The tab overlaps the top 2 units of the body, so the two fills read as one shape.
            roundedFill(cr, left + 26, y + h / 2 - 9, 8, 4, 1.5, color);
            // Text starts at 50 and is 60 narrower than the row, which leaves 10 free on the
            // right.
            design::drawText(widget, cr, e.river->name, {14, 500, 0, "Inter", 1, right - left - 60},
                             ink.textPrimary, left + 50, y + h / 2, design::TextAnchor::middleLeft);
            break;
        }
        case NoteListEntryKind::folderHint: {
            const Argb hintInk = withOpacity(ink.textSecondary, 0.72);
            if (e.haunted) {
                // The web behind the text, 8 from the hint's left edge, at the top.
                cr->save();
                cr->translate(left + 8, y);
                festive::paintCobweb(cr, 22, {.color = withOpacity(hintInk, 0.45), .spider = true});
                cr->restore();
            }
            design::drawText(widget, cr, e.label, {12.5, 400, 0, "Inter", 1, right - left - 30},
                             hintInk, left + 26, y + h / 2, design::TextAnchor::middleLeft);
            break;
        }
        case NoteListEntryKind::folderMore:
            design::drawText(widget, cr, e.showingAll ? "Show less" : "Show more",
                             {12.5, 600, 0, "Inter", 1, right - left - 30}, ink.accent, left + 26,
                             y + h / 2, design::TextAnchor::middleLeft);
            break;
        // Both kinds returned earlier; they are listed so that the switch names every kind.
        case NoteListEntryKind::thought:
        case NoteListEntryKind::sectionHeader:
            break;
    }
    // Drawn last, over the content, so the fill has to stay translucent. The 0.7 inset is half the
    // line width: the frame's outer edge falls on the edge of the background fill above.
    // fill_preserve keeps the path for the stroke.
    if (state.selected) {
        cairo::roundedRect(cr, left + 0.7, y + 1.7, right - left - 1.4, h - 3.4, 8);
        cairo::setColor(cr, withOpacity(primary, 0.10));
        cr->fill_preserve();
        cairo::setColor(cr, withOpacity(primary, 0.58));
        cr->set_line_width(1.4);
        cr->stroke();
    }
}

void paintEmptyState(Gtk::Widget& widget, const Cairo::RefPtr<Cairo::Context>& cr, double width,
                     double height) {
    const design::AppThemeData& theme = design::ThemeRuntime::instance().drawn();
    const design::InkTokens ink = theme.inkTokens();
    // A list 400 wide gets a card of 368; from 292 down it stays 260, from 552 up 520.
    const double cardWidth = std::clamp(width - 32, 260.0, 520.0);
    const double cardHeight = 150;
    const double x = (width - cardWidth) / 2;
    // The card sits 40 above the middle: at height 600 its top is (600 - 150) / 2 - 40 = 185. From
    // height 262 down the top stays at 16.
    const double y = std::max(16.0, (height - cardHeight) / 2 - 40);
    // The half-unit offset puts a line of width 1 on whole pixels at whole coordinates.
    cairo::roundedRect(cr, x + 0.5, y + 0.5, cardWidth - 1, cardHeight - 1, 16);
    cairo::setColor(cr, ink.hairline);
    cr->set_line_width(1);
    cr->stroke();
    // A light bulb, drawn: the glass and its base.
    const double cx = width / 2;
    // With y growing downwards this arc runs from the lower left over the top to the lower right,
    // leaving the gap that the next lines close as the neck.
    cr->arc(cx, y + 38, 13, M_PI * 0.8, M_PI * 2.2);
    cr->line_to(cx + 6, y + 58);
    cr->line_to(cx - 6, y + 58);
    cr->close_path();
    cairo::setColor(cr, ink.textTertiary);
    cr->set_line_width(2);
    cr->stroke();
    cr->move_to(cx - 5, y + 63);
    cr->line_to(cx + 5, y + 63);
    cr->stroke();
    design::drawText(widget, cr, "No notes yet", {16, 600, 0, "Inter", 1, cardWidth - 32},
                     ink.textPrimary, cx, y + 80, design::TextAnchor::topCenter);
    design::drawText(widget, cr, "Write your first note below",
                     {13, 400, 0, "Inter", 2, cardWidth - 32}, ink.textSecondary, cx, y + 108,
                     design::TextAnchor::topCenter);
}

}  // namespace kestrova::home
