// The drawn note row of the home list: label with its marks (icon group, open-link button, pin,
// checklist progress), the commitment pills, the ink layout's second line and time label, the
// task checkbox, the "Done" badge and, while hovered, the quick actions. The geometry of what a
// pointer can hit is computed without Pango, so the list hit-tests rows it has not painted.
#pragma once

#include <cairomm/context.h>
#include <gtkmm/widget.h>

#include <optional>
#include <string>
#include <unordered_map>
#include <vector>

#include "core/time/date_time.h"
#include "design/widgets/sleek_task_checkbox.h"
#include "design/widgets/text_painter.h"
#include "features/home_screen/logic/note_list_model.h"

namespace kestrova::home {

// Pango layouts of row texts kept between frames, so scrolling does not shape the same texts
// again. Owned by the list; cleared when the theme changes.
class RowTextCache {
  public:
    Glib::RefPtr<Pango::Layout> layout(Gtk::Widget& widget, const std::string& text,
                                       const design::TextSpec& spec);
    void clear() { layouts_.clear(); }

  private:
    std::unordered_map<std::string, Glib::RefPtr<Pango::Layout>> layouts_;
};

enum class NoteRowPart { body, checkbox, openLink, openBeside, process, archive };

struct NoteRowFlags {
    bool hovered = false;
    bool selected = false;  // in the multi-selection
    bool open = false;      // shown by an editor pane
    bool dropTarget = false;
    bool showOpenBeside = false;  // the quick action applies to this row
    bool sensitive = false;       // the note is sensitive while sensitive notes are shown
    std::optional<bool> optimisticDone;
    std::optional<NoteRowPart> hoveredPart;
    double shake = 0;       // the shake's progress while it runs, else 0
    double flash = -1;      // the task completion flash's progress while it runs, else -1
    double pulse = -1;      // the checklist pulse's progress while it runs, else -1
    double outline = -1;    // the open note's outline fading in or out, else -1
    double celebrate = -1;  // a just-completed checklist's celebration, else -1
    double dim = -1;        // the done dimming moving to its new level, else -1
    double grabHold = -1;   // the grab-hold hint's value while held or running back, else -1
    // How far (ms) the title's settle has run while the note absorbs dropped notes, else -1.
    double titleSettleMs = -1;
    double swipe = 0;  // how far the row is swiped sideways (right: process), in px
    // The current festive event (a note its title names wears the event mark), whether this is
    // the cursed note, its cobweb level and how far a sweep has carried its webs away (0..1).
    std::optional<std::string> festiveEventId;
    // Whether rows wear their accent colours (the list's accent switch; ink themes never do).
    bool accent = true;
    bool cursed = false;
    int cobwebLevel = 0;
    double cobwebSweep = 0;
    // An insight's "N sources" label; empty for other notes.
    std::string insightSources;
    // The task checkbox's animations while they run; none: at rest (ticked when done).
    std::optional<design::SleekCheckboxFrame> checkboxMotion;
};

struct RowRect {
    double x = 0, y = 0, w = 0, h = 0;
    bool contains(double px, double py) const {
        return w > 0 && px >= x && px < x + w && py >= y && py < y + h;
    }
};

// Where the hit-testable parts of a note row sit, relative to the row's top left.
struct NoteRowGeometry {
    std::optional<RowRect> checkbox;
    std::optional<RowRect> openLink;
    std::vector<std::pair<NoteRowPart, RowRect>> quickActions;  // only while hovered
};

// What the row's height depends on beyond the note: the pills wrap in the row's width and their
// labels are measured with the widget's fonts at `now`; the marks before them follow the flags.
struct RowMeasure {
    Gtk::Widget* widget = nullptr;
    RowTextCache* texts = nullptr;
    double width = 0;
    DateTime now;
    std::optional<std::string> festiveEventId;
    bool accent = false;
};

// The note row's height: compact inside an open folder, else with room for the ink layout's
// second line and the runs of pills (one run without a measure).
double noteRowHeight(const NoteListEntry& entry, const RowMeasure* measure = nullptr);
NoteRowGeometry noteRowGeometry(const NoteListEntry& entry, double width,
                                const NoteRowFlags& flags);
NoteRowPart noteRowPartAt(const NoteListEntry& entry, double width, const NoteRowFlags& flags,
                          double x, double yInRow);
// The tooltip of a part ("Open beside", "Process", "Archive", "Open link: …"); empty for none.
std::string noteRowTooltip(const NoteListEntry& entry, NoteRowPart part);

// The festive event whose mark the row draws in its main icon's place, if any.
std::optional<std::string> noteRowFestiveMark(const NoteListEntry& entry,
                                              const NoteRowFlags& flags);

// `cursedBadge`: where the "cursed" badge was drawn (row coordinates), for its tooltip.
void paintNoteRow(Gtk::Widget& widget, const Cairo::RefPtr<Cairo::Context>& cr,
                  const NoteListEntry& entry, double y, double width, const NoteRowFlags& flags,
                  const DateTime& now, RowTextCache* texts = nullptr,
                  RowRect* cursedBadge = nullptr);

}  // namespace kestrova::home
