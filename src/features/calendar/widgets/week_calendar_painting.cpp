// The drawing of the time grid: lines, hour labels, tiles with their labels and the resize
// handle, deadline markers, the now line and the ghost of a moved tile.
#include <algorithm>
#include <cmath>

#include "design/widgets/cairo_effects.h"
#include "design/widgets/text_painter.h"
#include "design/widgets/theme_runtime.h"
#include "features/calendar/logic/calendar_colors.h"
#include "features/calendar/widgets/text_cache.h"
#include "features/calendar/widgets/tile_cache.h"
#include "features/calendar/widgets/week_calendar_view.h"

namespace kestrova::calendar {
namespace {

namespace dc = design::cairo;
using design::Argb;
using design::withOpacity;

// Labels that need their natural width leave `maxWidth` at 0, as the tile labels do before they
// are scaled to fit.
design::TextSpec spec(double size, int weight, double maxWidth = 0, int lines = 1) {
    design::TextSpec s;
    s.size = size;
    s.weight = weight;
    s.maxWidth = maxWidth;
    s.maxLines = lines;
    return s;
}

}  // namespace

void WeekCalendarView::drawDayLabels(const Cairo::RefPtr<Cairo::Context>& cr) {
    const auto& theme = design::ThemeRuntime::instance().drawn();
    const int days = inputs_.singleDay ? 1 : 7;
    for (int i = 0; i < days; ++i) {
        const DateTime day =
            inputs_.singleDay ? *inputs_.singleDay : zone_.addCalendarDays(inputs_.weekStart, i);
        // The label starts 4 px inside its column and is centred vertically in the header band.
        text_->draw(cr, dayLabel(zone_, day), spec(14, 700, dayWidth_), theme.scheme.onSurface,
                    geometry_.gutterWidth + i * dayWidth_ + 4, geometry_.dayHeaderHeight / 2,
                    design::TextAnchor::middleLeft);
    }
}

// The layout `l` is in grid coordinates without the hour gutter, which is added when the tile is
// placed; `paint` works from the tile's own corner at (0, 0). It runs on a cache miss only, so
// whatever it reads has to be in the key. The theme's surface and text colours are not, which is
// why tileCache_ must be cleared when the theme changes.
void WeekCalendarView::drawTile(const Cairo::RefPtr<Cairo::Context>& cr,
                                const CalendarCommitmentEntry& entry, const EventLayout& l,
                                bool selected, double opacity, bool ghost) {
    const auto& theme = design::ThemeRuntime::instance().drawn();
    const Argb color = entryColor(entry, riversById_, theme.scheme.primary);
    const Argb fill = withOpacity(color, ghost ? 0.25 : selected ? 0.42 : 0.18);
    const Argb border = ghost      ? withOpacity(color, 0.8)
                        : selected ? color
                                   : withOpacity(color, 0.7);
    // The fill is translucent, so contrast is judged against the fill blended over the surface,
    // not against the entry's plain colour.
    const Argb text =
        mostReadableOf(design::alphaBlend(fill, theme.scheme.surface),
                       {theme.scheme.onSurface, theme.scheme.surface, 0xFFF7FAFF, 0xFF0F141C});
    const std::string title = entry.displayTitle();
    const CalendarEventTiming timing = entry.timing(zone_);
    // Both the span of this tile and that of the whole entry go into the label, since an entry
    // over several days has a tile in more than one column.
    const std::string times = tileTimesLabel(zone_, l.start, l.end, timing.start, timing.end);
    const double labelAt = labelOffset(l);
    const double width = l.width, height = l.height;
    std::string key = title;
    key += '\x1f';
    // Sizes enter the key in sixteenths of a pixel, so a width of 100.5 gives 1608. The label
    // offset is rounded to whole pixels, which spares a tile with a pinned label a repaint for
    // smaller scroll steps.
    key += times + '\x1f' + std::to_string(std::lround(width * 16)) + ',' +
           std::to_string(std::lround(height * 16)) + ',' + std::to_string(std::lround(labelAt)) +
           ',' + std::to_string(color) +
           (ghost      ? ",g"
            : selected ? ",s"
                       : ",u");
    const auto paint = [&](const Cairo::RefPtr<Cairo::Context>& tc) {
        if (ghost) {
            dc::boxShadow(tc, 0, 0, width, height, 12, withOpacity(color, 0.25), 0, 6, 14, 0);
        } else if (selected) {
            dc::boxShadow(tc, 0, 0, width, height, 12, withOpacity(color, 0.35), 0, 0, 12, 1);
        }
        dc::roundedRect(tc, 0, 0, width, height, 12);
        if (!ghost) {
            // On the surface first: a tile laid over another (cascaded, or over a deadline's
            // line) covers what lies under it instead of letting its words show through.
            dc::setColor(tc, theme.scheme.surface);
            tc->fill_preserve();
        }
        dc::setColor(tc, fill);
        tc->fill_preserve();
        tc->set_line_width(1.2);
        dc::setColor(tc, border);
        tc->stroke();
        tc->save();
        // The label moves down by the offset and gets the remaining height, so its fit is worked
        // out for the part of the tile below that point.
        tc->translate(0, labelAt);
        drawTileLabel(tc, title, times, width, height - labelAt, text);
        tc->restore();
        if (selected && !ghost) {
            dc::roundedRect(tc, width / 2 - 14, height - 3 - 2, 28, 3, 1.5);
            dc::setColor(tc, withOpacity(color, 0.9));
            tc->fill();
        }
    };
    // The shadows of the selected tile and of the ghost reach past the box.
    const double margin = selected || ghost ? 30 : 2;
    // Opacity is handed to the cache and left out of the key, so a fading tile reuses one surface
    // through the whole fade.
    tileCache_->draw(cr, std::move(key), geometry_.gutterWidth + l.left, l.top, width, height,
                     margin, opacity, paint);
}

double WeekCalendarView::labelOffset(const EventLayout& l) const {
    // A tile that starts above the visible hours (the later days of an entry over several
    // days begin at midnight) keeps its label in view, at the top of what shows of it.
    const double viewTop = scroller_.get_vadjustment()->get_value();
    // With a tile from 0 to 1200, a minimum height of 20 and the view scrolled to 300, the label
    // moves down by 300; at 1190 it stops at 1180, so a strip of the minimum height is left for
    // it. The inner max keeps the upper bound from falling below 0 for a tile shorter than the
    // minimum, as std::clamp needs ordered bounds.
    return std::clamp(viewTop - l.top, 0.0, std::max(0.0, l.height - geometry_.minEventHeight));
}

// The box, in grid coordinates, that drawTileLabel() fills with words. The two must change
// together: the fonts, the 8 and 6 px insets, the 2 px between the lines and the scale are the
// same in both. The result is empty where the label is not drawn, and drawDeadlines() tests for
// that.
Gdk::Rectangle WeekCalendarView::labelBox(const CalendarCommitmentEntry& entry,
                                          const EventLayout& l) {
    const double labelAt = labelOffset(l);
    const CalendarEventTiming timing = entry.timing(zone_);
    const auto first = text_->measure(entry.displayTitle(), spec(14, 700));
    const auto second = text_->measure(
        tileTimesLabel(zone_, l.start, l.end, timing.start, timing.end), spec(12, 400));
    const TileLabelFit fit = fitTileLabel(l.width, l.height - labelAt, first.width, first.height,
                                          second.width, second.height);
    if (fit.scale <= 0) {
        return {};
    }
    return Gdk::Rectangle(
        static_cast<int>(std::floor(geometry_.gutterWidth + l.left + 8)),
        static_cast<int>(std::floor(l.top + labelAt + 6)),
        static_cast<int>(std::ceil(std::max(first.width, second.width) * fit.scale)) + 1,
        static_cast<int>(std::ceil((first.height + 2 + second.height) * fit.scale)) + 1);
}

void WeekCalendarView::drawTileLabel(const Cairo::RefPtr<Cairo::Context>& cr,
                                     const std::string& title, const std::string& times,
                                     double width, double height, Argb color) {
    // Both lines at their natural width, scaled down together (never up) to fit inside the
    // tile's 8 px and 6 px insets, anchored at the top left.
    const design::TextSpec titleSpec = spec(14, 700);
    const design::TextSpec timesSpec = spec(12, 400);
    const auto first = text_->measure(title, titleSpec);
    const auto second = text_->measure(times, timesSpec);
    const TileLabelFit fit =
        fitTileLabel(width, height, first.width, first.height, second.width, second.height);
    if (fit.scale <= 0) {
        return;
    }
    cr->save();
    // Moved before scaling, so the insets stay 8 and 6 px however small the text gets; the gap
    // between the lines shrinks with it.
    cr->translate(8, 6);
    cr->scale(fit.scale, fit.scale);
    text_->draw(cr, title, titleSpec, color, 0, 0, design::TextAnchor::topLeft);
    text_->draw(cr, times, timesSpec, withOpacity(color, 0.86), 0, first.height + 2,
                design::TextAnchor::topLeft);
    cr->restore();
}

void WeekCalendarView::drawDeadlines(const Cairo::RefPtr<Cairo::Context>& cr, double clipLeft,
                                     double clipTop, double clipRight, double clipBottom,
                                     std::int64_t nowUs) {
    // Deadlines lie over the tiles, so one inside a meeting's hours still shows, but never over
    // the words a tile shows: a mask open everywhere except the label boxes still in sight (a
    // tile drawn later opens again the words it covers).
    if (std::none_of(markers_.begin(), markers_.end(), [&](const DeadlineMarker& m) {
            // A marker is taken to reach 60 px below its top: the fade, the line and up to two
            // lines of words. The drawing loop below uses the same bounds, so no mask is built
            // when that loop would skip every marker.
            return m.top + 60 >= clipTop && m.top <= clipBottom;
        })) {
        return;
    }
    // The mask has one pixel per grid unit, over the clip rounded outwards: a clip from 10.4 to
    // 300.2 gives x0 = 10 and a width of 291.
    const int x0 = static_cast<int>(std::floor(clipLeft));
    const int y0 = static_cast<int>(std::floor(clipTop));
    const int width = static_cast<int>(std::ceil(clipRight)) - x0;
    const int height = static_cast<int>(std::ceil(clipBottom)) - y0;
    if (width <= 0 || height <= 0) {
        return;
    }
    auto mask = Cairo::ImageSurface::create(Cairo::FORMAT_A8, width, height);
    {
        auto mc = Cairo::Context::create(mask);
        // With the default operator, painting at alpha 0 would change nothing. SOURCE replaces
        // what is there, so the label boxes can be cut out of the opaque mask.
        mc->set_operator(Cairo::OPERATOR_SOURCE);
        mc->set_source_rgba(0, 0, 0, 1);
        mc->paint();
        // From here on the mask is addressed in grid coordinates, like the tiles.
        mc->translate(-x0, -y0);
        const auto cover = [&](const Tile& t) {
            // The same time stamp as for the tiles themselves, so in the middle of an animation
            // the holes lie where the words were drawn.
            const EventLayout l = shownLayout(t, nowUs);
            mc->set_source_rgba(0, 0, 0, 1);
            // The whole tile is opened before its own label is closed, which uncovers the words of
            // tiles beneath it.
            mc->rectangle(geometry_.gutterWidth + l.left, l.top, l.width, l.height);
            mc->fill();
            const Gdk::Rectangle box = labelBox(*t.entry, l);
            mc->set_source_rgba(0, 0, 0, 0);
            if (box.get_width() > 0) {
                // A little air round the words, so a line or a marker's words never touch them.
                mc->rectangle(box.get_x() - 4, box.get_y() - 2, box.get_width() + 8,
                              box.get_height() + 4);
                mc->fill();
            }
        };
        // The order has to match the one in drawGrid(): the selected tile is painted last, so it
        // must also be the last to open and close the mask.
        for (const Tile& t : tiles_) {
            if (!selectedId_ || t.entry->id() != *selectedId_) {
                cover(t);
            }
        }
        for (const Tile& t : tiles_) {
            if (selectedId_ && t.entry->id() == *selectedId_) {
                cover(t);
            }
        }
    }
    // Cairo requires a flush before the pixels of an image surface are read directly.
    mask->flush();
    const unsigned char* open = mask->get_data();
    const int stride = mask->get_stride();
    // Whether the box (grid coordinates) lies wholly where the mask is open.
    const auto clear = [&](int left, int top, int w, int h) {
        // The box is cut to the mask, so parts of it beyond the painted area count as free.
        for (int y = std::max(top - y0, 0); y < std::min(top + h - y0, height); ++y) {
            for (int x = std::max(left - x0, 0); x < std::min(left + w - x0, width); ++x) {
                // Rows are `stride` bytes apart, which can be more than the width. Box edges on
                // fractions of a pixel leave partial values, and anything below half counts as
                // closed.
                if (open[y * stride + x] < 128) {
                    return false;
                }
            }
        }
        return true;
    };
    const auto& theme = design::ThemeRuntime::instance().drawn();
    const double gx = geometry_.gutterWidth;
    // The markers are collected in a group and laid down through the mask in one go, so their
    // fades, lines and words are all kept off the tiles' labels.
    cr->push_group();
    for (const DeadlineMarker& m : markers_) {
        if (m.top + 60 < clipTop || m.top > clipBottom) {
            continue;
        }
        const Argb color = entryColor(*m.entry, riversById_, theme.scheme.primary);
        const double x = gx + m.left;
        auto fade = Cairo::LinearGradient::create(0, m.top, 0, m.top + 20);
        const auto c = design::toRgba(withOpacity(color, 0.32));
        // The transparent end has the same red, green and blue, so the fade changes in opacity
        // alone and does not darken on the way.
        fade->add_color_stop_rgba(0, c.r, c.g, c.b, 0);
        fade->add_color_stop_rgba(1, c.r, c.g, c.b, c.a);
        cr->set_source(fade);
        cr->rectangle(x, m.top, m.width, 20);
        cr->fill();
        dc::roundedRect(cr, x, m.top + 20, m.width, 2.5, 1.25);
        dc::setColor(cr, withOpacity(color, 0.9));
        cr->fill();
        // The words go where no tile's words are: at the marker's start, or else further along
        // the line on one line, or not at all where nothing is free.
        design::TextSpec s = spec(11, 700, m.width, 2);
        s.letterSpacing = 0.1;
        // 20 px of fade, 2.5 px of line and a gap of 4.
        const double textTop = m.top + 26.5;
        const auto full = text_->measure(m.label, s);
        double at = x;
        // First choice: up to two lines at the marker's start, if the whole measured block is
        // free.
        if (!clear(static_cast<int>(x), static_cast<int>(textTop),
                   static_cast<int>(std::ceil(full.width)),
                   static_cast<int>(std::ceil(full.height)))) {
            s.maxLines = 1;
            const auto line = text_->measure(m.label, s);
            // A long label is content with 60 free pixels: one 140 wide looks for 60, one 35.2
            // wide for 36. What runs on from there into a tile's words is cut off by the mask.
            const int need = static_cast<int>(std::ceil(std::min(line.width, 60.0)));
            at = -1;
            // Tries places from left to right, 2 px apart, and takes the first free one. A marker
            // at 100 with width 150 and a need of 60 is tried from 100 to 190; if none is free,
            // `at` stays -1 and the words are left out.
            for (int left = static_cast<int>(x); left + need <= static_cast<int>(x + m.width);
                 left += 2) {
                if (clear(left, static_cast<int>(textTop), need,
                          static_cast<int>(std::ceil(line.height)))) {
                    at = left;
                    break;
                }
            }
            // The label may run to the marker's right edge: found at 130 in that marker, it gets
            // 120 px.
            s.maxWidth = x + m.width - at;
        }
        if (at >= 0) {
            text_->draw(cr, m.label, s, withOpacity(color, 0.81), at, textTop,
                        design::TextAnchor::topLeft);
        }
    }
    cr->pop_group_to_source();
    cr->mask(mask, x0, y0);
}

// The order of the steps is the stacking order: lines and hours, tiles, the selected tile,
// deadlines, the now line, and the ghost on top.
void WeekCalendarView::drawGrid(const Cairo::RefPtr<Cairo::Context>& cr) {
    const auto& theme = design::ThemeRuntime::instance().drawn();
    const bool dark = theme.isDark();
    const Argb base =
        dark ? design::lerpColor(theme.divider, theme.scheme.onSurface, 0.55) : theme.divider;
    const double height = geometry_.gridHeight();
    const double gx = geometry_.gutterWidth;
    const int days = inputs_.singleDay ? 1 : 7;
    cr->set_line_width(1);
    dc::setColor(cr, withOpacity(base, dark ? 0.32 : 0.25));
    for (int i = 0; i <= days; ++i) {
        // A 1 px line centred on half a pixel fills exactly one column; on a whole coordinate it
        // would blur over two.
        cr->move_to(std::floor(gx + i * dayWidth_) + 0.5, 0);
        cr->line_to(std::floor(gx + i * dayWidth_) + 0.5, height);
    }
    cr->stroke();
    for (int i = 0; i <= 24; ++i) {
        // The line at midnight is a little stronger than the other hours, so each line is stroked
        // by itself with its own colour.
        dc::setColor(cr, withOpacity(base, i == 0 ? (dark ? 0.5 : 0.4) : (dark ? 0.28 : 0.2)));
        const double y = std::floor(i * geometry_.hourHeight) + 0.5;
        cr->move_to(gx, y);
        cr->line_to(gx + days * dayWidth_, y);
        cr->stroke();
    }
    for (int h = 0; h < 24; ++h) {
        char label[12];  // room for any int, so the format can never truncate
        std::snprintf(label, sizeof label, "%02d", h);
        design::TextSpec s = spec(inputs_.dense ? 10 : 12, 400);
        const auto size = text_->measure(label, s);
        // Right-aligned, 8 px short of the grid: with a gutter of 50 and a label 14 wide it starts
        // at 28.
        text_->draw(cr, label, s, withOpacity(theme.scheme.onSurface, 0.7), gx - 8 - size.width,
                    h * geometry_.hourHeight + 2, design::TextAnchor::topLeft);
    }
    const auto isGhost = [&](const CalendarCommitmentEntry& e) {
        // Compared by id, so all tiles of a moved entry fade, on whichever days they lie.
        return moving_ && moving_->entry.id() == e.id();
    };
    // A frame paints the part of the grid its viewport shows: what lies outside the clip is
    // left out before any path or text is built for it.
    double clipLeft = 0, clipTop = 0, clipRight = 0, clipBottom = 0;
    cr->get_clip_extents(clipLeft, clipTop, clipRight, clipBottom);
    const auto shown = [&](double x, double y, double w, double h, double margin) {
        return x + w + margin >= clipLeft && x - margin <= clipRight && y + h + margin >= clipTop &&
               y - margin <= clipBottom;
    };
    const auto shownTile = [&](const EventLayout& l) {
        // The 30 px match the margin drawTile() gives a selected tile, so one just out of sight is
        // still drawn while its shadow may reach into view.
        return shown(gx + l.left, l.top, l.width, l.height, 30);
    };
    // Read once, so tiles, fade and deadline mask all show the same moment of an animation.
    const std::int64_t nowUs = g_get_monotonic_time();
    const double ghostFade = ghostOpacity(nowUs);
    // The selected tile is skipped here and drawn in a second pass, so it lies over its
    // neighbours.
    for (const Tile& t : tiles_) {
        const EventLayout l = shownLayout(t, nowUs);
        if ((!selectedId_ || t.entry->id() != *selectedId_) && shownTile(l)) {
            drawTile(cr, *t.entry, l, false, isGhost(*t.entry) ? ghostFade : 1);
        }
    }
    for (const Tile& t : tiles_) {
        const EventLayout l = shownLayout(t, nowUs);
        if (selectedId_ && t.entry->id() == *selectedId_ && shownTile(l)) {
            drawTile(cr, *t.entry, l, true, isGhost(*t.entry) ? ghostFade : 1);
        }
    }
    if (!markers_.empty()) {
        drawDeadlines(cr, clipLeft, clipTop, clipRight, clipBottom, nowUs);
    }
    const DateTime now = DateTime::now();
    // The now line needs the present moment inside the shown span and, in a single-day view, on
    // that very day.
    if (!now.isBefore(span_.weekStart) && !now.isAfter(span_.weekEnd) &&
        (!span_.singleDayKey || dayKeyOf(zone_, now) == *span_.singleDayKey)) {
        const DateTimeParts p = zone_.parts(now);
        // Taken from the clock time in the view's zone, in whole minutes: 13:30 at 60 px an hour
        // lies at 810.
        const double y = (p.hour * 60 + p.minute) / 60.0 * geometry_.hourHeight;
        const double left =
            gx + (inputs_.singleDay ? 0 : columnOfKey(dayKeyOf(zone_, now)) * dayWidth_);
        const double right = inputs_.singleDay ? gx + dayWidth_ : left + dayWidth_;
        dc::setColor(cr, 0xFFF44336);
        cr->arc(left + 4, y, 4, 0, 2 * M_PI);
        cr->fill();
        cr->set_line_width(1.5);
        // Starts where the dot ends, which is centred at 4 with a radius of 4.
        cr->move_to(left + 8, y);
        cr->line_to(right, y);
        cr->stroke();
    }
    if (moving_ && previewStart_ && previewEnd_) {
        // The ghost: the tile at the snapped place with the times it would get.
        const Move& m = *moving_;
        const int dayIndex =
            static_cast<int>(zone_.daysBetween(zone_.startOfWeek(inputs_.weekStart), m.baseStart));
        const bool single = inputs_.singleDay.has_value();
        // A move to another day needs both the permission in the inputs and a view of more than
        // one day.
        const int shift =
            dayShiftOf(dayIndex, m.dx, dayWidth_, inputs_.allowCrossDayMove && !single, single);
        const int steps = fiveMinuteSteps(m.dy, geometry_.hourHeight);
        // Worked out anew from the tile's original place on each frame, so the snapped offsets
        // never add up.
        EventLayout ghost = m.origin;
        ghost.left += m.ghostDx + shift * dayWidth_;
        // Three steps are 15 minutes, which at 48 px an hour moves the ghost by 12 px.
        ghost.top += m.ghostDy + steps * 5 / 60.0 * geometry_.hourHeight;
        // The preview times replace the original ones so that the ghost's label names them.
        ghost.start = *previewStart_;
        ghost.end = *previewEnd_;
        if (ghost.width <= 0 || ghost.height <= 0) {
            // An origin without a size still gets a ghost large enough to see.
            ghost.width = 220;
            ghost.height = 52;
        }
        drawTile(cr, m.entry, ghost, false, 0.8, true);
    }
    // Called last, when the ghost and the tiles of this pass have been marked as used; calling it
    // more than once a frame would make tiles expire sooner.
    tileCache_->endFrame();
}

}  // namespace kestrova::calendar
