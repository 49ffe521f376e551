// How the rows of the home note list look: their heights and their painting in the theme's ink
// colours. The note row is the simple drawn form (title and time); the richer note row comes
// with the note-row views.
#pragma once

#include <cairomm/context.h>
#include <gtkmm/widget.h>

#include "features/home_screen/logic/note_list_model.h"
#include "features/home_screen/widgets/note_row_paint.h"

namespace kestrova::home {

inline constexpr double kIndentPerLevel = 20;
inline constexpr double kListPaddingX = 6;

struct RowPaintState {
    bool hovered = false;
    bool selected = false;    // in the multi-selection
    bool open = false;        // shown by an editor pane
    bool dropTarget = false;  // a drag that it accepts hovers over it
    NoteRowFlags note{};      // a note row's own state (quick actions, task override, shake)
    RowTextCache* texts = nullptr;
    RowRect* cursedBadge = nullptr;  // told where a cursed note's badge was drawn
};

// `measure`: what a note row's wrapping pills need (one run of pills without it).
double rowHeight(const NoteListEntry& entry, const RowMeasure* measure = nullptr);
// The left edge of a row's content after its indent.
double rowIndent(const NoteListEntry& entry);
// The disclosure triangle's box of a folder row, from the row's left edge.
bool inDisclosure(const NoteListEntry& entry, double x);

void paintRow(Gtk::Widget& widget, const Cairo::RefPtr<Cairo::Context>& cr,
              const NoteListEntry& entry, double y, double width, const RowPaintState& state,
              const DateTime& now);

// The empty list: "No notes yet" over "Write your first note below" in a framed card 260 to 520
// wide, centred in `width` × `height`.
void paintEmptyState(Gtk::Widget& widget, const Cairo::RefPtr<Cairo::Context>& cr, double width,
                     double height);

}  // namespace kestrova::home
