/*
 * Measures, hit-tests and paints one row of the note list. layoutMarks places the checkbox, icons
 * and link button from left to right, and the wrapped height, the geometry and the paint all start
 * from it, so they agree as long as they get the same entry, theme, width and flags. paintNoteRow
 * gathers what its steps need in a RowPaint and runs them from back to front. Vertical positions
 * in MarkLayout and NoteRowGeometry count from the row's top, and the painting adds the row's y.
 * Text goes through a RowTextCache when the caller has one.
 */
#include "features/home_screen/widgets/note_row_paint.h"

#include <algorithm>
#include <cmath>
#include <tuple>

#include "design/aurora/aurora_tokens.h"
#include "design/widgets/cairo_effects.h"
#include "design/widgets/prism_refract_line.h"
#include "design/widgets/text_painter.h"
#include "design/widgets/theme_runtime.h"
#include "features/festive/festive_state.h"
#include "features/festive/widgets/festive_marks.h"
#include "features/home_screen/logic/note_row_content.h"
#include "features/home_screen/logic/project_done_check.h"
#include "features/home_screen/widgets/note_list_paint.h"
#include "features/home_screen/widgets/note_row_effects.h"
#include "features/home_screen/widgets/note_row_glyphs.h"
#include "notes/logic/thought_body_facts.h"
#include "notes/logic/thought_traits.h"
#include "notes/logic/thought_visual.h"

namespace kestrova::home {

namespace {

namespace cairo = design::cairo;
using design::Argb;
using design::withOpacity;
using notes::ThoughtGlyph;

constexpr double kIcon = 15;
constexpr double kLinkButton = 24;
constexpr double kCheckbox = 21;
constexpr double kQuickButton = 26;
constexpr double kTitleLine = 22;
constexpr double kSecondLine = 18;
// A pill: 6 above and below a line of 12-point text (15 high) beside a 14 icon.
constexpr double kPillHeight = 27;
// With these gaps one run of pills adds 3 + 27 + 2 = 32 to a row's height, and two runs add 3 + 54
// + 6 + 2 = 65.
constexpr double kPillRunGap = 6;
constexpr double kPillAbove = 3;
constexpr double kPillBelow = 2;

// Measuring and painting both read the theme here, so a height worked out under one theme does not
// hold for a row drawn under another: whether there is an ink layout, and with it a second line,
// depends on it.
const design::AppThemeData& theme() {
    return design::ThemeRuntime::instance().drawn();
}

// Guide colours are what marks a row as compact. Such a row has a fixed height and shows neither
// pills, second line nor progress ring.
bool compactRow(const NoteListEntry& e) {
    return !e.guideColors.empty();
}

// A compact row keeps the ordinary layout even under an ink theme, so test this rather than the
// theme's ink wherever the row's layout is concerned.
bool inkLayout(const NoteListEntry& e) {
    return theme().ink.has_value() && !compactRow(e);
}

// Answers whether there are pills without building them. It has to stay in step with
// commitmentPills, since the height reserves a run and the paint draws one on this answer. A done
// status counts just when there is a completion time with it.
bool hasPills(const NoteListEntry& e) {
    const db::Thought& n = *e.thought;
    return !compactRow(e) &&
           ((n.status == "done" && n.completedAt) || n.dueDate || n.startDate || n.endDate);
}

bool hasSecondLine(const NoteListEntry& e) {
    return inkLayout(e) && !notes::bodyFactsOf(*e.thought).leadingText.empty();
}

// The compact pad makes the fixed height come out: 9 + 22 + 9 = 40, the value noteRowHeight
// returns for such rows.
double topPad(const NoteListEntry& e) {
    return compactRow(e) ? 9 : 12;
}

// Where a run of pills ends in a row `width` wide.
double pillsRight(double width) {
    // Shared by noteRowHeight and paintSecondLineAndPills: if the two used different right edges,
    // the pills could wrap into more runs than the height has room for.
    return width - kListPaddingX - 8;
}

// One mark of the title line: an icon of the visual, or the open-link button.
struct Mark {
    // Empty for a link button that stands on its own, so check linkButton or festive before
    // reading it.
    std::optional<ThoughtGlyph> glyph;
    Argb color = 0;
    bool linkButton = false;
    bool festive = false;  // the festive event's mark in the main icon's place
    double x = 0, width = 0;
};

// Where the parts at the left of one row go, with the facts they were chosen by. Horizontal
// positions count from the list's left edge and include the row's indent.
struct MarkLayout {
    std::vector<Mark> marks;
    double textX = 0;  // where the label starts
    double contentX = 0;
    std::optional<RowRect> checkbox;
    std::optional<std::string> link;
    notes::ThoughtVisual visual;
    notes::ThoughtTraits traits;
};

// A cursor x moves right past each part that is placed. With indent 0, a task with one plain-width
// icon goes: content at 12, checkbox 21 and gap 10 to 43, icon 15 and gap 4 to 62, label at 64.
// The festive event and the accent can change the icons and so the label's start, which is why
// callers pass the flags they paint with.
MarkLayout layoutMarks(const NoteListEntry& e, const std::optional<std::string>& festiveEventId,
                       bool accent) {
    const db::Thought& note = *e.thought;
    const design::AppThemeData& t = theme();
    MarkLayout m;
    // Titles are only looked at for an event while one is on.
    m.traits = festiveEventId ? notes::traitsOf(note, festive::festiveEventForTitle)
                              : notes::traitsOf(note);
    // The accent is held back under an ink theme, whatever the caller asks for.
    m.visual =
        notes::ThoughtVisual::resolve(t, m.traits, accent && !t.ink.has_value(), festiveEventId);
    m.link = rowLinkAddress(note);
    m.contentX = rowIndent(e) + 12;
    double x = m.contentX;
    if (note.isTask) {
        // Centred in the title line: 12 + (22 - 21) / 2 puts it 12.5 below the row's top.
        m.checkbox = RowRect{x, topPad(e) + (kTitleLine - kCheckbox) / 2, kCheckbox, kCheckbox};
        x += kCheckbox + 10;
    }
    const Argb primary = t.scheme.primary;
    const auto& v = m.visual;
    const Argb first = v.iconColor.value_or(primary);
    // Missing colours are derived from the mark before. The second falls back to the first at
    // 0.75; the third to the second's own colour at 0.75, or, when there is no such colour, to the
    // first at 0.6.
    const Argb second = v.secondaryIconColor.value_or(v.iconColor ? withOpacity(*v.iconColor, 0.75)
                                                                  : withOpacity(primary, 0.75));
    const Argb third = v.tertiaryIconColor.value_or(
        v.secondaryIconColor ? withOpacity(*v.secondaryIconColor, 0.75)
                             : withOpacity(v.iconColor.value_or(primary), 0.6));
    // The ink layout leaves out a plain page icon that has no second icon beside it, so there the
    // label moves left to the start of the content.
    const bool plainOnly = v.icon == ThoughtGlyph::descriptionOutlined && !v.secondaryIcon;
    const auto add = [&](std::optional<ThoughtGlyph> glyph, Argb color) {
        if (!glyph) {
            return;
        }
        Mark mark{glyph, color};
        // The festive mark can only be the first one, taking the main icon's place. It is worked
        // out before linkButton because a festive mark does not act as a link button, even where
        // the glyph it replaces is the link.
        mark.festive = m.marks.empty() && m.visual.festiveEventId.has_value();
        // A link glyph becomes a button 24 wide only when there is an address to open; without one
        // it stays an icon of 15.
        mark.linkButton =
            !mark.festive && *glyph == ThoughtGlyph::linkOutlined && m.link.has_value();
        mark.width = mark.linkButton ? kLinkButton : kIcon;
        mark.x = x;
        x += mark.width + 4;
        m.marks.push_back(mark);
    };
    if (v.icon && !(inkLayout(e) && plainOnly)) {
        add(v.icon, first);
        add(v.secondaryIcon, second);
        add(v.tertiaryIcon, third);
    }
    const bool buttonInGroup =
        std::any_of(m.marks.begin(), m.marks.end(), [](const Mark& mk) { return mk.linkButton; });
    // An address that the traits do not count as an external link has no icon of its own in the
    // visual, so it gets a button after the icons, unless one of them already is the button.
    if (!m.traits.hasExternalLink && m.link && !buttonInGroup) {
        Mark mark;
        mark.linkButton = true;
        mark.width = kLinkButton;
        mark.x = x;
        x += kLinkButton + 4;
        m.marks.push_back(mark);
    }
    // Each mark has left a gap of 4 behind it, and 2 more make 6 before the label. Without marks
    // the label starts right at the cursor.
    m.textX = m.marks.empty() ? x : x + 2;
    return m;
}

// Hit area of the first link button. It is 2 taller than the title line, so it starts 1 above it,
// the same square that paintTitleMarks fills around the line's middle.
std::optional<RowRect> linkRect(const NoteListEntry& e, const MarkLayout& m) {
    for (const Mark& mark : m.marks) {
        if (mark.linkButton) {
            return RowRect{mark.x, topPad(e) + (kTitleLine - kLinkButton) / 2, kLinkButton,
                           kLinkButton};
        }
    }
    return std::nullopt;
}

// Text through the cache when there is one: `anchor` is topLeft or middleLeft.
design::TextExtent text(RowTextCache* cache, Gtk::Widget& widget,
                        const Cairo::RefPtr<Cairo::Context>& cr, const std::string& value,
                        const design::TextSpec& spec, Argb color, double x, double y,
                        design::TextAnchor anchor) {
    if (cache == nullptr) {
        return design::drawText(widget, cr, value, spec, color, x, y, anchor);
    }
    const auto layout = cache->layout(widget, value, spec);
    int w = 0, h = 0;
    layout->get_pixel_size(w, h);
    // Cairo places a layout by its top left corner, so a middle anchor moves up by half the
    // measured height.
    const double top = anchor == design::TextAnchor::middleLeft ? y - h / 2.0 : y;
    cairo::setColor(cr, color);
    // This leaves a current point on the path, which is why Grid and paintProgressRing begin a new
    // path before they draw.
    cr->move_to(x, top);
    layout->show_in_cairo_context(cr);
    return {static_cast<double>(w), static_cast<double>(h)};
}

// A text centred on `mid` in the frame of its settle `elapsedMs` in.
design::TextExtent settlingText(RowTextCache* cache, Gtk::Widget& widget,
                                const Cairo::RefPtr<Cairo::Context>& cr, const std::string& value,
                                const design::TextSpec& spec, Argb color, double x, double mid,
                                double elapsedMs, design::Brightness brightness) {
    // The settle effect takes a ready layout, so one is made here even without a cache. The size
    // returned is that of the layout, which the strike-through of a done title relies on.
    const auto layout = cache != nullptr ? cache->layout(widget, value, spec)
                                         : design::makeLayout(widget, value, spec);
    int w = 0, h = 0;
    layout->get_pixel_size(w, h);
    design::paintTextSettle(cr, layout, x, mid - h / 2.0, color, elapsedMs, brightness);
    return {static_cast<double>(w), static_cast<double>(h)};
}

// Measures through the same cache that the drawing uses, so a text measured and then drawn with an
// equal spec is shaped once.
double textWidth(RowTextCache* cache, Gtk::Widget& widget, const std::string& value,
                 const design::TextSpec& spec) {
    if (cache == nullptr) {
        return design::measureText(widget, value, spec).width;
    }
    int w = 0, h = 0;
    cache->layout(widget, value, spec)->get_pixel_size(w, h);
    return w;
}

// The commitment pills laid in runs from `x` to `maxRight`: 12 either side, the icon at 14, 6
// before the label; 8 between pills, 6 between runs. A pill that does not fit after others starts
// the next run, so none is dropped; one wider than a whole run is cut to it with an ellipsis.
struct PillSpot {
    // The x is already the final one, while y counts from the top of the first run and still needs
    // the pills' own top added.
    double x = 0, y = 0, width = 0, labelWidth = 0;
};

// Has no width limit, so labels are measured at their natural width; paintPills copies it and adds
// the limit for drawing.
const design::TextSpec& pillTextSpec() {
    static const design::TextSpec spec{12, 500};
    return spec;
}

// Both the height and the paint call this, so its result must depend on nothing but the arguments.
// With x 64 and maxRight 300, pills of 120 and 130 go like this: the first takes 64 to 184, the
// second would run from 192 to 322, so it starts again at 64 with y 33.
std::vector<PillSpot> layoutPills(RowTextCache* cache, Gtk::Widget& widget,
                                  const std::vector<CommitmentPill>& pills, double x,
                                  double maxRight) {
    constexpr double kChrome = 12 + 14 + 6 + 12;
    const double start = x;
    // What a run leaves for a label after 44 of padding, icon and gap. At least 1, so that a very
    // narrow row does not give a zero or negative width.
    const double maxLabel = std::max(1.0, maxRight - start - kChrome);
    std::vector<PillSpot> spots;
    double y = 0;
    for (const CommitmentPill& pill : pills) {
        const double label =
            std::min(maxLabel, textWidth(cache, widget, pill.text, pillTextSpec()));
        const double w = kChrome + label;
        // The first pill of a run is never moved on, even if it is too wide, because a fresh run
        // would have no more room for it.
        if (x > start && x + w > maxRight) {
            x = start;
            y += kPillHeight + kPillRunGap;
        }
        spots.push_back({x, y, w, label});
        x += w + 8;
    }
    return spots;
}

// Pills of one run share exactly the same y, so counting its changes counts the runs. The first
// run's y is 0, hence -1 as a start that matches none; no pills give 0 runs.
int pillRuns(const std::vector<PillSpot>& spots) {
    int runs = 0;
    double lastY = -1;
    for (const PillSpot& s : spots) {
        if (s.y != lastY) {
            ++runs;
            lastY = s.y;
        }
    }
    return runs;
}

// Spots come back one for each pill and in the same order, so one index serves both lists.
void paintPills(RowTextCache* cache, Gtk::Widget& widget, const Cairo::RefPtr<Cairo::Context>& cr,
                const std::vector<CommitmentPill>& pills, double x, double y, double maxRight) {
    const design::AppThemeData& t = theme();
    const std::vector<PillSpot> spots = layoutPills(cache, widget, pills, x, maxRight);
    for (std::size_t i = 0; i < pills.size(); ++i) {
        const CommitmentPill& pill = pills[i];
        const PillSpot& at = spots[i];
        const double top = y + at.y;
        const Argb color = pill.color.value_or(withOpacity(t.scheme.onSurface, 0.8));
        // Inset by half a pixel so that the 1-wide outline stays inside the pill's measured
        // bounds. Half the height as the radius makes the ends round.
        cairo::roundedRect(cr, at.x + 0.5, top + 0.5, at.width - 1, kPillHeight - 1,
                           (kPillHeight - 1) / 2);
        cairo::setColor(cr, withOpacity(t.scheme.surface, 0.4));
        cr->fill_preserve();
        cairo::setColor(cr, withOpacity(color, 0.2));
        cr->set_line_width(1);
        cr->stroke();
        paintPillIcon(cr, pill.icon, at.x + 12, top + (kPillHeight - 14) / 2, 14, color);
        design::TextSpec spec = pillTextSpec();
        // One more than the label's share, so that a label which fits is not cut by rounding. A
        // label that was limited by the run gets its ellipsis from this width.
        spec.maxWidth = at.labelWidth + 1;
        // The label starts after 12 of padding, the icon's 14 and the gap of 6, together 32.
        text(cache, widget, cr, pill.text, spec, color, at.x + 32, top + kPillHeight / 2,
             design::TextAnchor::middleLeft);
    }
}

// An insight's source count, semi-bold, in the text colour tinted along three hues; its width.
double paintInsightSources(RowTextCache* cache, Gtk::Widget& widget,
                           const Cairo::RefPtr<Cairo::Context>& cr, const std::string& label,
                           double x, double midY) {
    const design::AppThemeData& t = theme();
    const design::TextSpec spec{11.5, 600};
    const auto layout = cache != nullptr ? cache->layout(widget, label, spec)
                                         : design::makeLayout(widget, label, spec);
    int w = 0, h = 0;
    layout->get_pixel_size(w, h);
    const Argb ink = t.scheme.onSurface;
    design::Gradient stops;
    const Argb hues[] = {0xFF62BCA5, 0xFF9695C9, 0xFF7AAFC5};
    for (int i = 0; i < 3; ++i) {
        // The stops sit at 0, 0.5 and 1, each the text colour moved 30 per cent towards its hue,
        // so the label stays close to the ordinary text.
        stops.push_back({i / 2.0, design::lerpColor(ink, hues[i], 0.3)});
    }
    // The gradient is set as the source in place of a colour and spans the text's own width; at
    // least 1 keeps its two ends apart for an empty label.
    cr->set_source(cairo::linearGradient(x, 0, x + std::max(1, w), 0, stops));
    cr->move_to(x, midY - h / 2.0);
    layout->show_in_cairo_context(cr);
    return w;
}

}  // namespace

Glib::RefPtr<Pango::Layout> RowTextCache::layout(Gtk::Widget& widget, const std::string& value,
                                                 const design::TextSpec& spec) {
    // The key joins the text and the spec's fields, with a control character between them so that
    // a text ending in digits does not run into the size. A new field of the spec that changes the
    // look has to be added here, or texts that differ in it would share a layout. Colour is left
    // out because it is set when drawing. The maximum width counts in whole pixels, so 120.2 and
    // 120.9 share an entry.
    std::string key = value;
    key += '\x1f' + std::to_string(spec.size) + ' ' + std::to_string(spec.weight) + ' ' +
           std::to_string(static_cast<int>(spec.maxWidth)) + ' ' + std::to_string(spec.maxLines) +
           ' ' + std::to_string(spec.letterSpacing) + ' ' + spec.family +
           (spec.centred ? " c" : "");
    if (const auto it = layouts_.find(key); it != layouts_.end()) {
        return it->second;
    }
    // Clearing drops the cache's own references only; a layout already handed out lives on in its
    // holder's RefPtr.
    if (layouts_.size() > 4096) {
        layouts_.clear();  // a long scroll: start again rather than grow without bound
    }
    auto made = design::makeLayout(widget, value, spec);
    layouts_.emplace(std::move(key), made);
    return made;
}

// Without a measure the pills are taken to fit in one run, which can be too low for a narrow row.
// The paint measures with its real width, so a caller that stacks rows has to pass a measure with
// the same width, festive event and accent, or rows with wrapped pills would overlap the next.
double noteRowHeight(const NoteListEntry& e, const RowMeasure* measure) {
    if (compactRow(e)) {
        return 40;
    }
    int runs = hasPills(e) ? 1 : 0;
    if (runs > 0 && measure != nullptr && measure->widget != nullptr) {
        const MarkLayout m = layoutMarks(e, measure->festiveEventId, measure->accent);
        runs = pillRuns(layoutPills(measure->texts, *measure->widget,
                                    commitmentPills(*e.thought, theme(), measure->now), m.textX,
                                    pillsRight(measure->width)));
    }
    const double pills =
        runs > 0 ? kPillAbove + runs * kPillHeight + (runs - 1) * kPillRunGap + kPillBelow : 0;
    // An ink row with a second line and one run of pills is 24 + 22 + 18 + 32 = 96 high; a row
    // with neither is 46.
    return 2 * topPad(e) + kTitleLine + (hasSecondLine(e) ? kSecondLine : 0) + pills;
}

std::optional<std::string> noteRowFestiveMark(const NoteListEntry& entry,
                                              const NoteRowFlags& flags) {
    const MarkLayout m = layoutMarks(entry, flags.festiveEventId, flags.accent);
    // The visual may name an event although no mark shows it, for example when the ink layout
    // leaves out the plain icon. The first mark is asked so that the id is returned only if the
    // mark is really drawn.
    if (m.marks.empty() || !m.marks.front().festive) {
        return std::nullopt;
    }
    return m.visual.festiveEventId;
}

// Positions count from the row's top and ignore any swipe or shake shift. The checkbox and link
// come from the layout used for painting; the quick actions exist only while the row is hovered.
NoteRowGeometry noteRowGeometry(const NoteListEntry& e, double width, const NoteRowFlags& flags) {
    NoteRowGeometry g;
    const MarkLayout m = layoutMarks(e, flags.festiveEventId, flags.accent);
    g.checkbox = m.checkbox;
    g.openLink = linkRect(e, m);
    if (flags.hovered) {
        std::vector<NoteRowPart> parts;
        if (flags.showOpenBeside) {
            parts.push_back(NoteRowPart::openBeside);
        }
        parts.push_back(NoteRowPart::process);
        parts.push_back(NoteRowPart::archive);
        // Steps of 30 are a button and its gap, and the 4 takes back the gap after the last one.
        // The last button therefore ends 6 before the row's right edge; three buttons start 6 + 90
        // - 4 = 92 before it.
        double x = width - kListPaddingX - 6 - parts.size() * (kQuickButton + 4) + 4;
        for (const NoteRowPart part : parts) {
            g.quickActions.push_back({part, RowRect{x, 6, kQuickButton, kQuickButton}});
            x += kQuickButton + 4;
        }
    }
    return g;
}

// The quick actions are tested first because they are painted last, over the rest of the row.
// Whatever hits no part is the body, including points outside the row, so the caller has to pick
// the row first.
NoteRowPart noteRowPartAt(const NoteListEntry& e, double width, const NoteRowFlags& flags, double x,
                          double yInRow) {
    const NoteRowGeometry g = noteRowGeometry(e, width, flags);
    for (const auto& [part, rect] : g.quickActions) {
        if (rect.contains(x, yInRow)) {
            return part;
        }
    }
    if (g.checkbox && g.checkbox->contains(x, yInRow)) {
        return NoteRowPart::checkbox;
    }
    if (g.openLink && g.openLink->contains(x, yInRow)) {
        return NoteRowPart::openLink;
    }
    return NoteRowPart::body;
}

std::string noteRowTooltip(const NoteListEntry& e, NoteRowPart part) {
    switch (part) {
        case NoteRowPart::openBeside:
            return "Open beside";
        case NoteRowPart::process:
            return "Process";
        case NoteRowPart::archive:
            return "Archive";
        case NoteRowPart::openLink:
            return "Open link: " + rowLinkAddress(*e.thought).value_or("");
        // The checkbox and the body get an empty text.
        default:
            return {};
    }
}

namespace {

// What every step of one row's paint reads.
struct RowPaint {
    // Much of this is references to paintNoteRow's arguments and to the theme, so a RowPaint must
    // not be kept beyond the call it was made for.
    Gtk::Widget& widget;
    const Cairo::RefPtr<Cairo::Context>& cr;
    const NoteListEntry& e;
    const db::Thought& note;
    const NoteRowFlags& flags;
    const DateTime& now;
    RowTextCache* texts;
    const design::AppThemeData& t;
    // Filled under every theme, not just the ink ones: the hover fill and the celebration disc use
    // it too.
    design::InkTokens ink;
    bool inked;
    bool compact;
    double y;
    double width;
    // The measured height, with wrapped pills counted, so the frames drawn around the row enclose
    // them.
    double h;
    // The row's box: the left edge follows the indent, the right one stops at the list's padding.
    double left;
    double right;
    MarkLayout m;
    notes::ThoughtBodyFacts facts;
    db::TaskStats stats;
    bool done;
    double titleTop;
    double titleMid;
    Argb completion;
};

void paintRowHighlight(const RowPaint& p) {
    // std::tie gathers references, so these names stand for the members themselves and nothing is
    // copied.
    const auto& [t, ink, flags, cr] = std::tie(p.t, p.ink, p.flags, p.cr);
    if (flags.hovered || flags.dropTarget || flags.open) {
        // One fill at a time, the drop target before the open note before plain hover, so that a
        // drag stays visible over an open row.
        const Argb fill = flags.dropTarget ? withOpacity(t.scheme.primary, 0.16)
                          : flags.open     ? withOpacity(t.scheme.primary, 0.07)
                                           : ink.hoverFill;
        cairo::roundedRect(cr, p.left, p.y + 1, p.right - p.left, p.h - 2, 8);
        cairo::setColor(cr, fill);
        cr->fill();
    }
}

// Reads the checkbox's place without a test, so it may only be called for a row that has one.
void paintRowCheckbox(const RowPaint& p) {
    const design::AppThemeData& t = p.t;
    // The check's colour is picked against what will lie behind it, the completion colour at 0.28
    // over the surface, because no single colour reads well on every completion colour.
    const Argb mark = mostReadableOf(
        design::alphaBlend(withOpacity(p.completion, 0.28), t.scheme.surface),
        {t.scheme.onPrimary, t.scheme.onSurface, t.scheme.surface, 0xFFF7FAFF, 0xFF0F141C});
    design::SleekTaskCheckboxSettings box;
    box.value = p.done;
    box.color = p.completion;
    box.size = kCheckbox;
    box.borderRadius = 6;
    box.borderWidth = 2.3;
    box.uncheckedBorderColor = withOpacity(t.scheme.onSurface, 0.6);
    box.checkColor = mark;
    box.enableHover = false;
    design::SleekCheckboxFrame frame;
    // The resting frame, fully checked or empty. It is used only when no checkbox motion is
    // running.
    frame.check = p.done ? 1 : 0;
    design::paintSleekTaskCheckbox(p.cr, box, p.m.checkbox->x, p.y + p.m.checkbox->y,
                                   p.flags.checkboxMotion.value_or(frame));
}

// The title line's icons: the visual's, the festive mark, the open-link button.
void paintTitleMarks(const RowPaint& p) {
    const auto& [t, m, cr] = std::tie(p.t, p.m, p.cr);
    const double titleMid = p.titleMid;
    for (const Mark& mark : m.marks) {
        // Tested before the glyph is read, since a link button on its own has none.
        if (mark.linkButton) {
            const Argb link = t.semantic.linkColor;
            const double by = titleMid - kLinkButton / 2;
            cairo::roundedRect(cr, mark.x, by, kLinkButton, kLinkButton, 6);
            // The stronger fill needs the row's hover as well as the part, so a part remembered
            // for a row that is no longer hovered does not light it.
            cairo::setColor(cr, withOpacity(link, p.flags.hoveredPart == NoteRowPart::openLink &&
                                                          p.flags.hovered
                                                      ? 0.22
                                                      : 0.12));
            cr->fill();
            paintRowGlyph(cr, RowGlyph::openLink, mark.x + 5, by + 5, 14, link);
        } else if (mark.festive) {
            festive::paintFestiveEventMark(cr, *m.visual.festiveEventId, mark.x,
                                           titleMid - kIcon / 2, kIcon, t);
        } else if (*mark.glyph == ThoughtGlyph::descriptionOutlined && m.visual.lineCount) {
            paintNoteIcon(cr, mark.x, titleMid - kIcon / 2, kIcon, *m.visual.lineCount, mark.color);
        } else {
            paintThoughtGlyph(cr, *mark.glyph, mark.x, titleMid - kIcon / 2, kIcon, mark.color);
        }
        // Notes holding media wear the badge on their main icon, reaching a little past it.
        if (&mark == &m.marks.front() && mark.glyph && m.visual.showAttachmentIndicator &&
            !m.visual.secondaryIcon && !m.visual.tertiaryIcon) {
            // The badge is 11 across, so its right edge lands 3 past the icon and its bottom 2
            // below it. It is left out when other icons follow, where it would reach into the gap
            // before the next one.
            paintAttachmentBadge(cr, mark.x + kIcon + 3 - 11, titleMid + kIcon / 2 + 2 - 11,
                                 mark.color, t.scheme.surface, t.card.color);
        }
    }
}

// The marks before the title (pin, insight sources, progress, curse, sensitive dot); returns
// where the title starts.
double paintTitleBadges(const RowPaint& p, RowRect* cursedBadge) {
    // Each badge that is present draws at x and moves it on past its own width and gap, so the
    // order of these blocks is the order on screen and absent badges leave no hole.
    const auto& [t, m, flags, cr, widget] = std::tie(p.t, p.m, p.flags, p.cr, p.widget);
    const double titleMid = p.titleMid;
    double x = m.textX;
    if (p.note.pinnedAt) {
        paintRowGlyph(cr, RowGlyph::pin, x, titleMid - kIcon / 2, kIcon,
                      withOpacity(t.scheme.primary, 0.8));
        x += kIcon + 6;
    }
    const design::TextSpec markSpec{11.5, 600};
    if (!flags.insightSources.empty()) {
        x += paintInsightSources(p.texts, widget, cr, flags.insightSources, x, titleMid) + 6;
    }
    // Needs both the label and the value. The ring takes 12 and a gap of 4, so the label starts 16
    // in, and 8 follow it.
    if (!p.compact && m.visual.progressLabel && m.visual.progress) {
        const Argb color =
            !t.ink ? t.semantic.projectColor : t.scheme.onSurfaceVariantOrOnSurface();
        paintProgressRing(cr, x, titleMid - 6, 12, *m.visual.progress, color);
        const auto extent = text(p.texts, widget, cr, *m.visual.progressLabel, markSpec, color,
                                 x + 16, titleMid, design::TextAnchor::middleLeft);
        x += 16 + extent.width + 8;
    }
    if (flags.cursed) {
        const double w = festive::paintCursedBadge(widget, cr, x, titleMid, t);
        // Handed back counted from the row's top, like the other hit areas. It is written only for
        // a cursed row, so the caller sets its own starting value.
        if (cursedBadge != nullptr) {
            *cursedBadge = RowRect{x, titleMid - p.y - festive::kCursedBadgeHeight / 2, w,
                                   festive::kCursedBadgeHeight};
        }
        x += w + 6;
    }
    if (flags.sensitive) {
        // The sensitive dot, last of the marks, in the error colour.
        const double d = design::sensitiveDotBox(std::nullopt, std::nullopt,
                                                 design::ThemeRuntime::densityOf(widget))
                             .diameter;
        cr->arc(x + d / 2, titleMid, d / 2, 0, 2 * M_PI);
        cairo::setColor(cr, t.scheme.error);
        cr->fill();
        x += d + 6;
    }
    return x;
}

struct TitleRight {
    double textRight = 0;   // where the title must end
    double badgeRight = 0;  // where the "Done" badge ends
};

// The time label at the right of the ink layout; the quick actions take its place on hover.
TitleRight paintTimeLabel(const RowPaint& p) {
    // With right at 400 and a time 40 wide on an ink row: the time starts at 350, the title must
    // end at 340 and the badge's right edge is 344. If the note is done the title ends at 288.
    TitleRight r;
    r.textRight = p.right - 10;
    const bool quickActionsShown = p.flags.hovered;
    if (quickActionsShown) {
        // Each button takes 30 with its gap, so with three the title ends 96 before the right
        // edge, 4 clear of the first button.
        r.textRight = p.right - 6 - (p.flags.showOpenBeside ? 3 : 2) * 30;
    } else if (p.inked) {
        const std::string time = inkRowTimeLabel(p.note.createdAt, p.now);
        const design::TextSpec timeSpec{11.5, 500};
        const double tw = textWidth(p.texts, p.widget, time, timeSpec);
        text(p.texts, p.widget, p.cr, time, timeSpec, p.ink.textTertiary, p.right - 10 - tw,
             p.titleMid, design::TextAnchor::middleLeft);
        r.textRight -= tw + 10;
    }
    // The "Done" badge sits just before the time label; the title keeps clear of it.
    r.badgeRight = p.inked ? r.textRight + 4 : p.right - 6;
    // Comes after badgeRight is set, as the badge takes the very room given up here. While the
    // quick actions are shown there is no badge, and no room is kept for it.
    if (p.done && !quickActionsShown) {
        r.textRight -= 52;
    }
    return r;
}

// The title from `x` to `textRight`, struck through when done.
void paintTitle(const RowPaint& p, double x, double textRight) {
    const auto& [t, ink, cr, widget] = std::tie(p.t, p.ink, p.cr, p.widget);
    const bool inked = p.inked;
    const bool compact = p.compact;
    const std::string label = rowLabel(p.note, p.facts.hasAudio, p.facts.textLength);
    // Done comes before the layout's own colours, so a finished title is faded in every layout;
    // the strike-through takes the same colour.
    const Argb titleColor =
        p.done       ? withOpacity(t.scheme.onSurface, 0.4)
        : inked      ? ink.textPrimary
        : t.isDark() ? design::alphaBlend(withOpacity(t.scheme.onSurface, 0.84), t.scheme.surface)
                     : t.scheme.onSurface;
    // The width is kept to at least 20, so that many badges or a narrow row do not leave a zero or
    // negative limit.
    const design::TextSpec titleSpec{
        compact ? 13.5 : (inked ? 14.5 : 15), inked ? 600 : (compact ? 500 : 400), 0, "Inter", 1,
        std::max(20.0, textRight - x)};
    const double settleMs = p.flags.titleSettleMs;
    // The settle runs strictly between 0 and its duration; at either end the plain text is drawn,
    // which makes 0 the value for no animation.
    const auto titleExtent = settleMs > 0 && settleMs < design::kSettleDurationMs && !label.empty()
                                 ? settlingText(p.texts, widget, cr, label, titleSpec, titleColor,
                                                x, p.titleMid, settleMs, t.scheme.brightness)
                                 : text(p.texts, widget, cr, label, titleSpec, titleColor, x,
                                        p.titleMid, design::TextAnchor::middleLeft);
    if (p.done && !label.empty()) {
        // As long as the text that was drawn, not the room it had, so it ends with the last letter
        // or the ellipsis.
        cr->move_to(x, p.titleMid + 0.5);
        cr->line_to(x + titleExtent.width, p.titleMid + 0.5);
        cairo::setColor(cr, titleColor);
        cr->set_line_width(1.2);
        cr->stroke();
    }
}

// The ink layout's second line (the note's leading text) and the commitment pills.
void paintSecondLineAndPills(const RowPaint& p) {
    double lineTop = p.titleTop + kTitleLine;
    // The tests here and for the pills are the ones noteRowHeight uses, so what is drawn fills the
    // height that was reserved. Without a second line the pills move up by its 18.
    if (hasSecondLine(p.e)) {
        text(p.texts, p.widget, p.cr, p.facts.leadingText,
             {13, 400, 0, "Inter", 1, std::max(20.0, p.right - 10 - p.m.textX)},
             p.ink.textSecondary, p.m.textX, lineTop + kSecondLine / 2,
             design::TextAnchor::middleLeft);
        lineTop += kSecondLine;
    }
    if (hasPills(p.e)) {
        paintPills(p.texts, p.widget, p.cr, commitmentPills(p.note, p.t, p.now), p.m.textX,
                   lineTop + kPillAbove, pillsRight(p.width));
    }
}

// The outline of the note an editor pane shows, in the colours of its traits: one colour solid,
// several as a sweep from the top, clockwise, back to the first. It fades and grows in (or out)
// over its animation.
void paintOpenOutline(const RowPaint& p) {
    const auto& [flags, cr] = std::tie(p.flags, p.cr);
    const double left = p.left, right = p.right, y = p.y, h = p.h;
    const auto colors =
        outlineColorsOf(p.note, p.t.semantic, p.stats.total, p.facts.textLength > 0);
    // A negative outline means that no animation runs, and the outline is then drawn complete.
    const double progress = flags.outline >= 0 ? flags.outline : 1;
    // Opening eases progress itself, closing eases what is left of it, so a closing outline starts
    // at full strength and ends at nothing. The same x2 sets the opacity and the size.
    const double x2 = 1 - std::pow(1 - (flags.open ? progress : 1 - progress), 3);
    cr->save();
    const double cx = (left + right) / 2;
    const double cy = y + h / 2;
    // Moving the centre to the origin, scaling and moving back makes the outline grow from 0.93 of
    // its size around the row's middle instead of from the list's corner.
    cr->translate(cx, cy);
    cr->scale(0.93 + 0.07 * x2, 0.93 + 0.07 * x2);
    cr->translate(-cx, -cy);
    cairo::roundedRect(cr, left + 1.25, y + 1.25, right - left - 2.5, h - 2.5, 8);
    if (colors.size() == 1) {
        cairo::setColor(cr, withOpacity(colors.front(), x2));
    } else {
        design::Gradient stops;
        // Runs one past the end so that the first colour comes again at offset 1 and the sweep
        // closes without a seam: two colours give stops at 0, 0.5 and 1.
        for (std::size_t i = 0; i <= colors.size(); ++i) {
            stops.push_back({static_cast<double>(i) / colors.size(),
                             withOpacity(colors[i % colors.size()], x2)});
        }
        cr->set_source(
            cairo::sweepGradient(cx, cy, std::hypot(right - left, h) / 2, stops, -M_PI / 2, 0));
    }
    cr->set_line_width(1.55);
    cr->stroke();
    cr->restore();
}

// The selection's frame, or else the open note's outline.
void paintSelectionOrOutline(const RowPaint& p) {
    const auto& [t, flags, cr] = std::tie(p.t, p.flags, p.cr);
    if (flags.selected) {
        cairo::roundedRect(cr, p.left + 0.7, p.y + 1.7, p.right - p.left - 1.4, p.h - 3.4, 8);
        cairo::setColor(cr, withOpacity(t.scheme.primary, 0.10));
        cr->fill_preserve();
        cairo::setColor(cr, withOpacity(t.scheme.primary, 0.58));
        cr->set_line_width(1.4);
        cr->stroke();
    } else if ((flags.open || flags.outline >= 0) && !t.ink) {
        paintOpenOutline(p);
    }
}

// The row is washed in the completion colour while a check pops in at its centre.
void paintCompletionFlash(const RowPaint& p) {
    const auto& cr = p.cr;
    // The ease-out makes the wash fade fast: at flash 0.5 a is 0.875 and the wash has gone from
    // 0.24 to 0.03.
    const double a = 1 - std::pow(1 - p.flags.flash, 3);
    cairo::roundedRect(cr, p.left, p.y + 1, p.right - p.left, p.h - 2, 8);
    cairo::setColor(cr, withOpacity(p.completion, 0.24 * (1 - a)));
    cr->fill();
    const double c1 = 1.70158;
    // An ease that overshoots: back starts at 0, peaks near 1.1 when a is about 0.58 and settles
    // at 1. The disc's radius thus goes from 9.6 to about 15.5 and back to 15, which gives the
    // pop.
    const double back = 1 + (c1 + 1) * std::pow(a - 1, 3) + c1 * std::pow(a - 1, 2);
    const double r = 12 * (0.8 + 0.45 * back);
    const double cx = (p.left + p.right) / 2;
    const double cy = p.y + p.h / 2;
    // The disc and its check fade to 0.3 rather than to nothing; the rest vanishes when the caller
    // sets flash below zero again.
    const double opacity = 1 - 0.7 * a;
    cr->arc(cx, cy, r, 0, 2 * M_PI);
    cairo::setColor(cr, withOpacity(p.completion, 0.9 * opacity));
    cr->fill();
    paintRowGlyph(cr, RowGlyph::check, cx - r * 0.6, cy - r * 0.6, r * 1.2,
                  withOpacity(p.t.scheme.surface, opacity));
}

// The whole checklist is ticked: a wash, then a disc with a check over the row's centre.
void paintChecklistCelebration(const RowPaint& p) {
    const auto& cr = p.cr;
    const ProjectDoneCheckFrame f =
        projectDoneCheckFrame(p.flags.celebrate, design::ThemeRuntime::reducedMotion());
    const Argb accent = p.t.semantic.projectColor;
    cairo::roundedRect(cr, p.left, p.y + 1, p.right - p.left, p.h - 2, 10);
    cairo::setColor(cr, withOpacity(accent, f.washOpacity));
    cr->fill();
    const double size = 30 * f.discScale;
    // Drawn as a group so that the disc, its tint and the check fade as one picture. Faded one by
    // one they would show through each other.
    cr->push_group();
    paintDoneCheck(cr, (p.left + p.right - size) / 2, p.y + (p.h - size) / 2, size, f.check, f.ring,
                   f.fillStrength, accent, p.ink.surface);
    cr->pop_group_to_source();
    cr->paint_with_alpha(f.discOpacity);
}

// Left of the ink layout's time label, else at the row's top right.
void paintDoneBadge(const RowPaint& p, double badgeRight) {
    const design::TextSpec badge{11, 600};
    // The padding of 7 at each side of the text is counted in, and the left edge follows from the
    // right one, so the badge grows away from the time label.
    const double bw = textWidth(p.texts, p.widget, "Done", badge) + 14;
    const double bx = badgeRight - bw;
    cairo::roundedRect(p.cr, bx, p.titleMid - 9, bw, 18, 9);
    cairo::setColor(p.cr, withOpacity(p.completion, 0.07));
    p.cr->fill();
    text(p.texts, p.widget, p.cr, "Done", badge, withOpacity(p.completion, 0.6), bx + 7, p.titleMid,
         design::TextAnchor::middleLeft);
}

// The hovered row's quick action buttons.
void paintQuickActions(const RowPaint& p, const NoteRowGeometry& geometry) {
    // Draws nothing for an empty geometry, so it can be called for rows that are not hovered. The
    // rectangles count from the row's top, hence p.y added to each.
    const auto& [t, ink, cr] = std::tie(p.t, p.ink, p.cr);
    for (const auto& [part, rect] : geometry.quickActions) {
        const bool hot = p.flags.hoveredPart == part;
        Argb fill = 0;
        Argb icon = 0;
        if (t.ink) {
            // Blended onto the ink surface beforehand, so that the title or the highlight does not
            // show through the button's tint.
            fill = design::alphaBlend(hot ? ink.hairline : ink.hoverFill, ink.surface);
            icon = ink.textSecondary;
        } else if (part == NoteRowPart::archive) {
            const Argb tint = design::lerpColor(t.scheme.tertiaryOrSecondary(), 0xFFFF84C1, 0.58);
            fill = withOpacity(tint, hot ? 0.3 : 0.2);
            icon = tint;
        } else {
            const bool beside = part == NoteRowPart::openBeside;
            // These two containers look the same with the pointer on them; the hot state changes
            // the ink buttons and the archive one.
            fill = beside ? t.scheme.secondaryContainer : t.scheme.primaryContainer;
            icon = beside ? t.scheme.onSecondaryContainer : t.scheme.onPrimaryContainer;
        }
        cairo::roundedRect(cr, rect.x, p.y + rect.y, rect.w, rect.h, t.ink ? 6 : 8);
        cairo::setColor(cr, fill);
        cr->fill();
        const RowGlyph glyph = part == NoteRowPart::openBeside ? RowGlyph::openBeside
                               : part == NoteRowPart::process  ? RowGlyph::process
                                                               : RowGlyph::archive;
        const double size = t.ink ? 16 : 18;
        paintRowGlyph(cr, glyph, rect.x + (rect.w - size) / 2, p.y + rect.y + (rect.h - size) / 2,
                      size, icon);
    }
}

// What the steps read, worked out once for the row.
RowPaint rowPaintOf(Gtk::Widget& widget, const Cairo::RefPtr<Cairo::Context>& cr,
                    const NoteListEntry& e, double y, double width, const NoteRowFlags& flags,
                    const DateTime& now, RowTextCache* texts) {
    const design::AppThemeData& t = theme();
    const db::Thought& note = *e.thought;
    // Carries the width and the flags this paint uses, so the height below counts the same runs of
    // pills that will be drawn.
    const RowMeasure measure{&widget, texts, width, now, flags.festiveEventId, flags.accent};
    const db::TaskStats stats = notes::taskStatsOf(note);
    const double titleTop = y + topPad(e);
    // The values go in by position and must follow the order of RowPaint's fields. Several
    // neighbours are plain doubles, so a swapped pair would still compile.
    return RowPaint{widget,
                    cr,
                    e,
                    note,
                    flags,
                    now,
                    texts,
                    t,
                    t.inkTokens(),
                    inkLayout(e),
                    compactRow(e),
                    y,
                    width,
                    noteRowHeight(e, &measure),
                    rowIndent(e),
                    width - kListPaddingX,
                    layoutMarks(e, flags.festiveEventId, flags.accent),
                    notes::bodyFactsOf(note),
                    stats,
                    rowTaskDone(note, flags.optimisticDone),
                    titleTop,
                    titleTop + kTitleLine / 2,
                    rowCompletionColor(t, std::nullopt, stats.done, stats.total)};
}

}  // namespace

// Lays the row down in layers: swipe panel, dimmed content, cobwebs and hairline, frames,
// animations, then the badge or the buttons. Flags whose resting value is below zero, outline,
// flash and celebrate, start at 0, while swipe, shake and grabHold rest at 0.
void paintNoteRow(Gtk::Widget& widget, const Cairo::RefPtr<Cairo::Context>& cr,
                  const NoteListEntry& e, double y, double width, const NoteRowFlags& flags,
                  const DateTime& now, RowTextCache* texts, RowRect* cursedBadge) {
    const RowPaint p = rowPaintOf(widget, cr, e, y, width, flags, now, texts);
    const design::AppThemeData& t = p.t;
    const db::Thought& note = p.note;
    const db::TaskStats& stats = p.stats;
    const double left = p.left;
    const double right = p.right;
    const double h = p.h;

    // Painted before the save and the shift below, so the panel stays in place while the row
    // slides off it.
    if (flags.swipe != 0) {
        paintSwipeBackground(widget, cr, note, left, y, right - left, h, flags.swipe);
    }
    cr->save();
    if (flags.shake > 0) {
        // The sine is zero at both ends of shake, so the row starts and stops at its place; at
        // 1/12 it is 6 to the right.
        cr->translate(6 * std::sin(6 * M_PI * flags.shake), 0);  // three full swings
    }
    cr->translate(flags.swipe, 0);
    // A row that looks done (a done task, or a complete checklist) is drawn dimmed.
    const bool looksDone = (stats.total > 0 && stats.done == stats.total) || p.done;
    const double opacity = noteRowOpacity(looksDone, flags.dim);
    if (opacity < 1) {
        // The clip stays until the last restore, so on a dimmed row everything painted later is
        // held within the row as well.
        cr->rectangle(0, y, width, h);  // keeps the group as small as the row
        cr->clip();
        cr->push_group();
    }
    paintRowHighlight(p);
    if (p.m.checkbox) {
        paintRowCheckbox(p);
    }
    paintTitleMarks(p);
    const double titleLeft = paintTitleBadges(p, cursedBadge);
    const TitleRight titleRight = paintTimeLabel(p);
    paintTitle(p, titleLeft, titleRight.textRight);
    paintSecondLineAndPills(p);
    if (flags.grabHold > 0) {
        paintGrabHoldHint(cr, left, y + 1, right - left, h - 2, t.scheme.primary, flags.grabHold);
    }
    // The same test as for push_group, since each pushed group has to be popped. What is painted
    // after this keeps its full strength.
    if (opacity < 1) {
        cr->pop_group_to_source();
        cr->paint_with_alpha(opacity);
    }
    // The festive cobwebs hang over the whole row, above its dimming.
    festive::paintFestiveCobwebs(cr, flags.cobwebLevel, note.id, 1, left, y, right - left,
                                 flags.cobwebSweep, t);
    if (p.inked) {
        // Half a pixel up, so the 1-wide line falls on the row's last pixel line.
        cr->move_to(left + 14, y + h - 0.5);
        cr->line_to(right, y + h - 0.5);
        cairo::setColor(cr, p.ink.hairline);
        cr->set_line_width(1);
        cr->stroke();
    }
    paintSelectionOrOutline(p);
    if (flags.flash >= 0) {
        paintCompletionFlash(p);
    }
    if (flags.celebrate >= 0) {
        paintChecklistCelebration(p);
    }
    const NoteRowGeometry geometry =
        flags.hovered ? noteRowGeometry(e, width, flags) : NoteRowGeometry{};
    // The badge and the buttons share the row's right end, so only one of them is drawn.
    if (p.done && geometry.quickActions.empty()) {
        paintDoneBadge(p, titleRight.badgeRight);
    }
    paintQuickActions(p, geometry);
    cr->restore();
}

}  // namespace kestrova::home
