// What one note row of the home list shows, as plain values: its label, the commitment pills,
// the ink layout's time label, the shared short labels (due status, relative time, weekday
// time) and the colour rules the rows and the processing panes share. The widgets only draw
// these.
#pragma once

#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "core/time/date_time.h"
#include "db/gen/thoughts.h"
#include "design/color.h"
#include "design/theme/app_theme_data.h"

namespace kestrova::home {

// "Due now" within a minute of `now` either way, else "Overdue 1m" / "Due in 1d 2h".
std::string dueStatusLabel(const DateTime& due, const DateTime& now);
// "Completed now", "Completed 3h 10m ago", "Starts in 20m".
std::string relativeTimeLabel(const std::string& label, const DateTime& time, const DateTime& now);
// "Tue · 14:05" in local time.
std::string weekdayTimeLabel(const DateTime& time);

// The ink row's time: "HH:mm" today (or later), the weekday for 1 to 6 calendar days back,
// "d MMM" further back this year, "MMM y" in another year. Days are local calendar days, so a
// 23- or 25-hour day at a clock change is still one day.
std::string inkRowTimeLabel(const DateTime& createdAt, const DateTime& now);

// The candidate, taken opaque, with the highest contrast against `background`; ties keep the
// first.
design::Argb mostReadableOf(design::Argb background, const std::vector<design::Argb>& candidates);
// The accent form of a colour on the processing panes: a little transparent on a dark theme,
// deepened and more saturated on a light one.
design::Argb paneAccentColor(const design::AppThemeData& theme, design::Argb color);

// A processing pane chip of `chip` colour: its fill (the colour at 12 % over surface), border
// (at 20 %), the most readable text colour of the theme's, the deepened colour, the colour itself,
// black and white, and the icon colour (the chip colour where it reads well enough).
struct PaneChipColors {
    design::Argb fill = 0, border = 0, text = 0, icon = 0;
};
PaneChipColors paneChipColors(const design::AppThemeData& theme, design::Argb chip);

// The row's label: the preview when there is one (even blank), else the title; a blank label of
// a voice note becomes "voice-note • 5 Mar 2026 14:07".
std::string rowLabel(const db::Thought& note, bool hasAudio, std::int64_t visibleTextLength);

// An insight's count of sources: "Sources …" while the counts load (`counts` null), else
// "1 source" or "N sources" (0 when the insight has no live source).
std::string insightSourceCountLabel(const std::map<std::int64_t, int>* counts,
                                    std::int64_t insightId);

enum class PillIcon { completed, due, play, stop };
struct CommitmentPill {
    PillIcon icon = PillIcon::due;
    std::string text;
    std::optional<design::Argb> color;  // none: the default pill colour
    friend bool operator==(const CommitmentPill&, const CommitmentPill&) = default;
};
// Completed (status "done" with a completion time), due, then one schedule pill.
std::vector<CommitmentPill> commitmentPills(const db::Thought& note,
                                            const design::AppThemeData& theme, const DateTime& now);

// The task state the row shows: the local override while a toggle waits, else the stored one.
bool rowTaskDone(const db::Thought& note, std::optional<bool> optimisticDone);
// The checkbox and badge colour: the project colour for a complete checklist, else the custom
// checkbox colour, else a warm yellow.
design::Argb rowCompletionColor(const design::AppThemeData& theme,
                                std::optional<design::Argb> customCheckboxColor,
                                std::int64_t tasksDone, std::int64_t tasksTotal);

// The web address a row opens: from the preview or title, else the title, else the body.
std::optional<std::string> rowLinkAddress(const db::Thought& note);

// The trait colours of a row (process swipe background) and of the selection outline.
std::vector<design::Argb> outlineColorsOf(const db::Thought& note,
                                          const design::AppSemanticColors& semantic,
                                          std::int64_t tasksTotal, bool hasBodyText);

// The count label of the context menu and the bulk pane: "1 note", "3 notes".
std::string noteCountText(std::size_t count);

// The row's opacity: 0.55 while it looks done, 1 otherwise; while the dimming runs (progress
// 0..1, negative when it does not) it eases out from the other level.
double noteRowOpacity(bool looksDone, double dimProgress);

}  // namespace kestrova::home
