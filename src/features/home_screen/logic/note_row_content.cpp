/*
 * Derives the texts and colours of a note row from the note, the theme and a time passed in as
 * now. Time labels rest on between, whose sign tells past from future, and commitmentPills builds
 * its texts from them. The colour functions adapt a base colour to the theme or choose by contrast
 * against a given background. Nothing reads a clock or keeps state, so equal inputs in the same
 * time zone give equal rows.
 */
#include "features/home_screen/logic/note_row_content.h"

#include <algorithm>
#include <chrono>
#include <cmath>

#include "core/text/whitespace.h"
#include "document/title_link_utils.h"
#include "features/home_screen/logic/note_sections.h"
#include "notes/logic/note_row_helpers.h"
#include "notes/logic/thought_traits.h"

namespace kestrova::home {

namespace {

using design::Argb;
using std::chrono::microseconds;

// Positive when `to` is the later time, so callers pass now first and a future moment comes out
// above zero.
microseconds between(const DateTime& from, const DateTime& to) {
    return microseconds(to.epochMicros - from.epochMicros);
}

// Both bounds are exclusive: 59.9 seconds either way is "now", a full 60 seconds is not.
bool withinMinute(microseconds d) {
    return d.count() > -60'000'000 && d.count() < 60'000'000;
}

std::optional<std::string> linkIn(const std::optional<std::string>& text) {
    if (!text) {
        return std::nullopt;
    }
    const auto match = thought_editor::firstExternalLink(*text);
    if (!match) {
        return std::nullopt;
    }
    return match->address;
}

}  // namespace

std::string dueStatusLabel(const DateTime& due, const DateTime& now) {
    return dueStatusLabel(between(now, due));
}

std::string relativeTimeLabel(const std::string& label, const DateTime& time, const DateTime& now) {
    const microseconds d = between(now, time);
    if (withinMinute(d)) {
        return label + " now";
    }
    const std::string span = shortDurationText(d);
    return d.count() < 0 ? label + " " + span + " ago" : label + " in " + span;
}

std::string weekdayTimeLabel(const DateTime& time) {
    return formatPattern(time.toLocal(), "EEE '·' HH:mm");
}

std::string inkRowTimeLabel(const DateTime& createdAt, const DateTime& now) {
    const DateTime local = createdAt.toLocal();
    // Counts calendar days, not spans of 24 hours: a note from 23:50 seen at 00:10 is one day old
    // and shows its weekday. A creation time ahead of now falls below 1 and shows the clock time.
    const std::int64_t days = localDayDistance(createdAt, now);
    if (days < 1) {
        return formatPattern(local, "HH:mm");
    }
    if (days <= 6) {
        return formatPattern(local, "EEE");
    }
    // Tested after the weekday case, so a note from 30 December seen on 2 January still shows its
    // weekday rather than a year.
    if (local.year() == now.toLocal().year()) {
        return formatPattern(local, "d MMM");
    }
    return formatPattern(local, "MMM y");
}

Argb mostReadableOf(Argb background, const std::vector<Argb>& candidates) {
    std::vector<Argb> opaque;
    opaque.reserve(candidates.size());
    for (const Argb c : candidates) {
        // Makes the result an opaque form of the candidate, so it may differ from the colour
        // passed in.
        opaque.push_back(design::withAlpha(c, 255));
    }
    return pickContrastingColor(background, opaque);
}

Argb paneAccentColor(const design::AppThemeData& theme, Argb color) {
    if (theme.isDark()) {
        return design::withOpacity(color, 0.95);
    }
    design::Hsl hsl = design::toHsl(color);
    // Lightness 0.5 becomes 0.28; a pale 0.9 would give 0.504 and stops at 0.42, which keeps the
    // accent dark enough for a light pane.
    hsl.lightness = std::clamp(hsl.lightness * 0.56, 0.2, 0.42);
    hsl.saturation = std::clamp(hsl.saturation + 0.14, 0.28, 1.0);
    const Argb deepened = design::fromHsl(hsl);
    const Argb tinted =
        design::alphaBlend(design::withOpacity(theme.scheme.onSurface, 0.08), deepened);
    return design::withOpacity(tinted, 0.98);
}

PaneChipColors paneChipColors(const design::AppThemeData& theme, Argb chip) {
    PaneChipColors c;
    // Computed first, since the text and icon are judged against this blended fill and not against
    // the bare chip colour.
    c.fill = design::alphaBlend(design::withOpacity(chip, 0.12), theme.scheme.surface);
    c.border = design::withOpacity(chip, 0.2);
    c.text = pickContrastingColor(
        c.fill, {theme.scheme.onSurface, theme.scheme.onSurfaceVariantOrOnSurface(),
                 deepenAccent(chip), chip, design::kBlack, design::kWhite});
    // Below a contrast of 3.2 the icon takes the text colour, so the text must be chosen before
    // it.
    c.icon = contrastRatio(chip, c.fill) >= 3.2 ? chip : c.text;
    return c;
}

std::string rowLabel(const db::Thought& note, bool hasAudio, std::int64_t visibleTextLength) {
    // Only a missing preview lets the title in. A blank preview hides the title, and the row stays
    // blank unless the voice-note label applies.
    const std::string text = note.preview ? *note.preview : note.title.value_or("");
    if (!text::trim(text).empty()) {
        return text;
    }
    if (hasAudio && visibleTextLength == 0) {
        return "voice-note • " + formatPattern(note.createdAt.toLocal(), "d MMM yyyy HH:mm");
    }
    return text;
}

std::vector<CommitmentPill> commitmentPills(const db::Thought& note,
                                            const design::AppThemeData& theme,
                                            const DateTime& now) {
    std::vector<CommitmentPill> pills;
    // A done note without a completion time gets no pill here, as there is no moment to word.
    if (note.status == "done" && note.completedAt) {
        pills.push_back({PillIcon::completed,
                         relativeTimeLabel("Completed", *note.completedAt, now),
                         theme.scheme.tertiaryOrSecondary()});
    }
    if (note.dueDate) {
        pills.push_back(
            {PillIcon::due, dueStatusLabel(*note.dueDate, now), theme.semantic.overdueColor});
    }
    // Both ends share one pill, such as "Starts in 20m · Ends in 3h 10m", so a note never has more
    // than one schedule pill.
    if (note.startDate && note.endDate) {
        pills.push_back({PillIcon::play,
                         relativeTimeLabel("Starts", *note.startDate, now) + " · " +
                             relativeTimeLabel("Ends", *note.endDate, now),
                         std::nullopt});
    } else if (note.startDate) {
        pills.push_back(
            {PillIcon::play, relativeTimeLabel("Starts", *note.startDate, now), std::nullopt});
    } else if (note.endDate) {
        pills.push_back(
            {PillIcon::stop, relativeTimeLabel("Ends", *note.endDate, now), std::nullopt});
    }
    return pills;
}

bool rowTaskDone(const db::Thought& note, std::optional<bool> optimisticDone) {
    if (!note.isTask) {
        return false;
    }
    // An override of false counts as well: it shows a stored "done" task as open until the
    // override is gone.
    return optimisticDone.value_or(note.status == "done");
}

Argb rowCompletionColor(const design::AppThemeData& theme, std::optional<Argb> customCheckboxColor,
                        std::int64_t tasksDone, std::int64_t tasksTotal) {
    // The check for a total above 0 keeps a note without a checklist, 0 of 0, from passing as
    // complete.
    if (tasksTotal > 0 && tasksDone == tasksTotal) {
        return theme.semantic.projectColor;
    }
    return customCheckboxColor.value_or(0xFFF2CC60);
}

std::optional<std::string> rowLinkAddress(const db::Thought& note) {
    if (auto address = linkIn(notes::previewOrTitle(note))) {
        return address;
    }
    // The title gets its own turn because a preview without a link may have stood in for it above.
    if (auto address = linkIn(note.title)) {
        return address;
    }
    return linkIn(note.body);
}

std::vector<Argb> outlineColorsOf(const db::Thought& note,
                                  const design::AppSemanticColors& semantic,
                                  std::int64_t tasksTotal, bool hasBodyText) {
    std::vector<Argb> colors;
    // Takes both dates, unlike the backlight colours, where either one is enough.
    if (note.startDate && note.endDate) {
        colors.push_back(semantic.eventColor);
    }
    if (hasBodyText && tasksTotal > 0) {
        colors.push_back(semantic.projectColor);
    }
    if (note.isTask) {
        colors.push_back(semantic.taskColor);
    }
    if (notes::hasExternalLink(note)) {
        colors.push_back(semantic.linkColor);
    }
    colors = distinctColors(colors);
    // The plain note colour stands in when no trait applies, so callers get at least one colour.
    if (colors.empty()) {
        colors.push_back(semantic.noteColor);
    }
    return colors;
}

std::string noteCountText(std::size_t count) {
    return count == 1 ? "1 note" : std::to_string(count) + " notes";
}

double noteRowOpacity(bool looksDone, double dimProgress) {
    constexpr double kDimmed = 0.55;
    if (dimProgress < 0) {
        return looksDone ? kDimmed : 1;
    }
    // A cubic ease-out that covers most of the change early: progress 0.5 gives e = 0.875, so a
    // row being marked done is already at about 0.61 and one being reopened at about 0.94. At 1
    // both reach the resting values above, so ending the animation causes no jump.
    const double e = 1 - std::pow(1 - std::clamp(dimProgress, 0.0, 1.0), 3);
    return looksDone ? 1 - (1 - kDimmed) * e : kDimmed + (1 - kDimmed) * e;
}

std::string insightSourceCountLabel(const std::map<std::int64_t, int>* counts,
                                    std::int64_t insightId) {
    if (counts == nullptr) {
        return "Sources \u2026";
    }
    // An insight absent from a loaded map reads "0 sources", which keeps it distinct from counts
    // still loading.
    const auto it = counts->find(insightId);
    const int n = it == counts->end() ? 0 : it->second;
    return std::to_string(n) + (n == 1 ? " source" : " sources");
}

}  // namespace kestrova::home
