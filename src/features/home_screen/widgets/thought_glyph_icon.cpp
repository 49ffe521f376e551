/*
 * Paints a note's small leading icon, as a free function for any Cairo context and as a widget
 * around it. The painter tries the cases in order: task box, festive mark, plain note, then the
 * resolved glyph. The widget stores the traits and the festive event, and its setters queue a
 * redraw; setTraits() does so only when paintsAlike() finds a difference that would show.
 */
#include "features/home_screen/widgets/thought_glyph_icon.h"

#include "design/widgets/sleek_task_checkbox.h"
#include "design/widgets/theme_runtime.h"
#include "features/festive/widgets/festive_marks.h"
#include "features/home_screen/logic/note_row_content.h"
#include "features/home_screen/widgets/note_row_glyphs.h"
#include "notes/logic/thought_visual.h"

namespace kestrova::home {

namespace {

// A task's box keeps its own yellow, never the project colour.
constexpr design::Argb kTaskBoxColor = 0xFFF2CC60;

}  // namespace

void paintThoughtGlyphIcon(const Cairo::RefPtr<Cairo::Context>& cr,
                           const notes::ThoughtTraits& traits, double x, double y, double size,
                           const std::optional<std::string>& festiveEventId) {
    const design::AppThemeData& t = design::ThemeRuntime::instance().drawn();
    // Tasks come first, so a festive event does not replace their box.
    if (traits.isTask) {
        // The task box without input: drawn at rest, ticked when done.
        design::SleekTaskCheckboxSettings box;
        box.value = traits.isDoneTask;
        box.color = kTaskBoxColor;
        box.size = size;
        // Corner and border follow the size: at 16 the radius is 4 and the border 1.6.
        box.borderRadius = size / 4;
        box.borderWidth = size / 10;
        box.uncheckedBorderColor = design::withOpacity(t.scheme.onSurface, 0.6);
        // The tick's colour is picked against the box yellow at 28% over the surface, not against
        // the full yellow.
        box.checkColor = mostReadableOf(
            design::alphaBlend(design::withOpacity(kTaskBoxColor, 0.28), t.scheme.surface),
            {t.scheme.onPrimary, t.scheme.onSurface, t.scheme.surface, 0xFFF7FAFF, 0xFF0F141C});
        box.enableHover = false;
        design::SleekCheckboxFrame frame;
        // The check is given as fully on or off, so the box shows no transition.
        frame.check = traits.isDoneTask ? 1 : 0;
        design::paintSleekTaskCheckbox(cr, box, x, y, frame);
        return;
    }
    const auto visual = notes::ThoughtVisual::resolve(t, traits, true, festiveEventId);
    if (visual.festiveEventId) {
        festive::paintFestiveEventMark(cr, *visual.festiveEventId, x, y, size, t);
        return;
    }
    // Without a resolved icon the note still gets a mark: one line, in the on-surface colour at
    // 35%.
    if (!visual.icon) {
        paintNoteIcon(cr, x, y, size, 1, design::withOpacity(t.scheme.onSurface, 0.35));
        return;
    }
    const design::Argb color = visual.iconColor.value_or(t.scheme.primary);
    if (*visual.icon == notes::ThoughtGlyph::descriptionOutlined) {
        paintNoteIcon(cr, x, y, size, visual.lineCount.value_or(1), color);
    } else {
        paintThoughtGlyph(cr, *visual.icon, x, y, size, color);
    }
}

ThoughtGlyphIcon::ThoughtGlyphIcon(double size) : size_(size) {
    set_size_request(static_cast<int>(size), static_cast<int>(size));
    set_valign(Gtk::ALIGN_CENTER);
}

namespace {

// What the icon paints of traits: most changes of a note (its length after each save) leave it.
bool paintsAlike(const std::optional<notes::ThoughtTraits>& a,
                 const std::optional<notes::ThoughtTraits>& b,
                 const std::optional<std::string>& festiveEventId) {
    // Two empty values paint alike, namely nothing; an empty and a filled one differ.
    if (!a || !b)
        return a.has_value() == b.has_value();
    // When either is a task, the visuals need no resolving: the box depends on the done state
    // alone. An open task and a done one differ, two open ones do not, whatever their other
    // traits.
    if (a->isTask || b->isTask)
        return a->isTask == b->isTask && a->isDoneTask == b->isDoneTask;
    const design::AppThemeData& t = design::ThemeRuntime::instance().drawn();
    return notes::ThoughtVisual::resolve(t, *a, true, festiveEventId) ==
           notes::ThoughtVisual::resolve(t, *b, true, festiveEventId);
}

}  // namespace

void ThoughtGlyphIcon::setTraits(std::optional<notes::ThoughtTraits> traits) {
    if (traits == traits_)
        return;
    // Compared before the move below, which replaces the old traits.
    const bool redraw = !paintsAlike(traits, traits_, festiveEventId_);
    // Stored even when no redraw is queued, so a later draw for another reason, such as a new
    // theme, uses the current traits.
    traits_ = std::move(traits);
    if (redraw)
        queue_draw();
}

void ThoughtGlyphIcon::setFestiveEvent(std::optional<std::string> eventId) {
    if (eventId == festiveEventId_)
        return;
    festiveEventId_ = std::move(eventId);
    // Queued without comparing the visuals, so a task's icon is redrawn too although its box
    // ignores the event.
    queue_draw();
}

bool ThoughtGlyphIcon::on_draw(const Cairo::RefPtr<Cairo::Context>& cr) {
    if (traits_) {
        // Centred vertically in whatever height the row gives: 24 high with a size of 16 puts the
        // top at 4. Horizontally it starts at the left edge.
        const double y = (get_allocated_height() - size_) / 2;
        paintThoughtGlyphIcon(cr, *traits_, 0, y, size_, festiveEventId_);
    }
    return true;
}

}  // namespace kestrova::home
