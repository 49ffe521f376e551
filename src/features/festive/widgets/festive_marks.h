// The festive marks other views place on notes: the event mark that stands in for a note's icon,
// the "cursed" badge after the cursed note's title, and the cobwebs over an untouched note.
#pragma once

#include <cairomm/context.h>
#include <gtkmm/widget.h>

#include <cstdint>
#include <string_view>

#include "design/theme/app_theme_data.h"

namespace kestrova::festive {

inline constexpr const char* kCursedBadgeText = "cursed";
inline constexpr const char* kCursedBadgeTooltip = "The 13th note today. Cursed until midnight.";

// In a `size` square at (x, y): Halloween's flying bat (orange on dark, aubergine on light), the
// sparkle in the primary colour for any other event.
void paintFestiveEventMark(const Cairo::RefPtr<Cairo::Context>& cr, std::string_view eventId,
                           double x, double y, double size, const design::AppThemeData& theme);

double cursedBadgeWidth(Gtk::Widget& widget);
inline constexpr double kCursedBadgeHeight = 16;
// The badge with its left edge at x, centred on `midY`; its width.
double paintCursedBadge(Gtk::Widget& widget, const Cairo::RefPtr<Cairo::Context>& cr, double x,
                        double midY, const design::AppThemeData& theme);

// The webs of `level` for note `seed` over an area `width` wide with its top left at (x, y);
// `sweep` 0..1 is how far a sweep has carried them away. Level 0 draws nothing.
void paintFestiveCobwebs(const Cairo::RefPtr<Cairo::Context>& cr, int level, std::int64_t seed,
                         double scale, double x, double y, double width, double sweep,
                         const design::AppThemeData& theme);

}  // namespace kestrova::festive
