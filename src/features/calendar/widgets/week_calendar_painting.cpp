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
        text_->draw(cr, dayLabel(zone_, day), spec(14, 700, dayWidth_), theme.scheme.onSurface,
                    geometry_.gutterWidth + i * dayWidth_ + 4, geometry_.dayHeaderHeight / 2,
                    design::TextAnchor::middleLeft);
    }
}

void WeekCalendarView::drawTile(const Cairo::RefPtr<Cairo::Context>& cr,
                                const CalendarCommitmentEntry& entry, const EventLayout& l,
                                bool selected, double opacity, bool ghost) {
    const auto& theme = design::ThemeRuntime::instance().drawn();
    const Argb color = entryColor(entry, riversById_, theme.scheme.primary);
    const Argb fill = withOpacity(color, ghost ? 0.25 : selected ? 0.42 : 0.18);
    const Argb border = ghost      ? withOpacity(color, 0.8)
                        : selected ? color
                                   : withOpacity(color, 0.7);
    const Argb text =
        mostReadableOf(design::alphaBlend(fill, theme.scheme.surface),
                       {theme.scheme.onSurface, theme.scheme.surface, 0xFFF7FAFF, 0xFF0F141C});
    const std::string title = entry.displayTitle();
    const CalendarEventTiming timing = entry.timing(zone_);
    const std::string times = tileTimesLabel(zone_, l.start, l.end, timing.start, timing.end);
    // A tile that starts above the visible hours (the later days of an entry over several
    // days begin at midnight) keeps its label in view, at the top of what shows of it.
    const double viewTop = scroller_.get_vadjustment()->get_value();
    const double labelAt =
        std::clamp(viewTop - l.top, 0.0, std::max(0.0, l.height - geometry_.minEventHeight));
    const double width = l.width, height = l.height;
    std::string key = title;
    key += '\x1f';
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
    tileCache_->draw(cr, std::move(key), geometry_.gutterWidth + l.left, l.top, width, height,
                     margin, opacity, paint);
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
    cr->translate(8, 6);
    cr->scale(fit.scale, fit.scale);
    text_->draw(cr, title, titleSpec, color, 0, 0, design::TextAnchor::topLeft);
    text_->draw(cr, times, timesSpec, withOpacity(color, 0.86), 0, first.height + 2,
                design::TextAnchor::topLeft);
    cr->restore();
}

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
        cr->move_to(std::floor(gx + i * dayWidth_) + 0.5, 0);
        cr->line_to(std::floor(gx + i * dayWidth_) + 0.5, height);
    }
    cr->stroke();
    for (int i = 0; i <= 24; ++i) {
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
        text_->draw(cr, label, s, withOpacity(theme.scheme.onSurface, 0.7), gx - 8 - size.width,
                    h * geometry_.hourHeight + 2, design::TextAnchor::topLeft);
    }
    const auto isGhost = [&](const CalendarCommitmentEntry& e) {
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
        return shown(gx + l.left, l.top, l.width, l.height, 30);
    };
    const std::int64_t nowUs = g_get_monotonic_time();
    const double ghostFade = ghostOpacity(nowUs);
    // Deadlines under the tiles: a tile at that hour keeps its words clear of the line.
    for (const DeadlineMarker& m : markers_) {
        if (!shown(gx + m.left, m.top, m.width, 60, 0)) {
            continue;
        }
        const Argb color = entryColor(*m.entry, riversById_, theme.scheme.primary);
        const double x = gx + m.left;
        auto fade = Cairo::LinearGradient::create(0, m.top, 0, m.top + 20);
        const auto c = design::toRgba(withOpacity(color, 0.32));
        fade->add_color_stop_rgba(0, c.r, c.g, c.b, 0);
        fade->add_color_stop_rgba(1, c.r, c.g, c.b, c.a);
        cr->set_source(fade);
        cr->rectangle(x, m.top, m.width, 20);
        cr->fill();
        dc::roundedRect(cr, x, m.top + 20, m.width, 2.5, 1.25);
        dc::setColor(cr, withOpacity(color, 0.9));
        cr->fill();
        design::TextSpec s = spec(11, 700, m.width, 2);
        s.letterSpacing = 0.1;
        text_->draw(cr, m.label, s, withOpacity(color, 0.81), x, m.top + 26.5,
                    design::TextAnchor::topLeft);
    }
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
    const DateTime now = DateTime::now();
    if (!now.isBefore(span_.weekStart) && !now.isAfter(span_.weekEnd) &&
        (!span_.singleDayKey || dayKeyOf(zone_, now) == *span_.singleDayKey)) {
        const DateTimeParts p = zone_.parts(now);
        const double y = (p.hour * 60 + p.minute) / 60.0 * geometry_.hourHeight;
        const double left =
            gx + (inputs_.singleDay ? 0 : columnOfKey(dayKeyOf(zone_, now)) * dayWidth_);
        const double right = inputs_.singleDay ? gx + dayWidth_ : left + dayWidth_;
        dc::setColor(cr, 0xFFF44336);
        cr->arc(left + 4, y, 4, 0, 2 * M_PI);
        cr->fill();
        cr->set_line_width(1.5);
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
        const int shift =
            dayShiftOf(dayIndex, m.dx, dayWidth_, inputs_.allowCrossDayMove && !single, single);
        const int steps = fiveMinuteSteps(m.dy, geometry_.hourHeight);
        EventLayout ghost = m.origin;
        ghost.left += m.ghostDx + shift * dayWidth_;
        ghost.top += m.ghostDy + steps * 5 / 60.0 * geometry_.hourHeight;
        ghost.start = *previewStart_;
        ghost.end = *previewEnd_;
        if (ghost.width <= 0 || ghost.height <= 0) {
            ghost.width = 220;
            ghost.height = 52;
        }
        drawTile(cr, m.entry, ghost, false, 0.8, true);
    }
    tileCache_->endFrame();
}

}  // namespace kestrova::calendar
