/*
 * Turns note traits into glyphs, colours, line count and progress. The traits are matched against
 * cases in a fixed order (schedule, checklist project, other non-task, other task), and the chosen
 * case queues glyph entries by priority. A shared helper then keeps the first three and colours
 * them. The festive mark is laid over that result as a last step.
 */
#include "notes/logic/thought_visual.h"

#include <string>
#include <utility>
#include <vector>

namespace kestrova::notes {

namespace {

using design::Argb;
using design::withOpacity;

struct Palette {
    // paletteOf fills these fields by position and they share one type, so reordering them here
    // alone would still compile and swap colours.
    Argb event, project, link, note, reminder, voice, file, muted;
};

Palette paletteOf(const design::AppThemeData& theme) {
    const design::AppSemanticColors& s = theme.semantic;
    const Argb onSurface = theme.scheme.onSurface;
    return {s.eventColor,
            s.projectColor,
            withOpacity(s.linkColor, 0.95),
            withOpacity(s.noteColor, 0.925),
            withOpacity(kReminderColor, 0.95),
            kVoiceColor,
            withOpacity(onSurface, 0.78),
            withOpacity(onSurface, 0.65)};
}

using Entries = std::vector<std::pair<ThoughtGlyph, Argb>>;

// How many colour fields a muted (no accent) visual fills, when the row says so.
enum class MutedFields { all, firstTwo, firstOnly };

// The first three entries become the three glyphs. With `accent` each keeps its own colour;
// without it the colour fields named by `muted` carry the muted colour, whatever the count.
ThoughtVisual fromEntries(const Entries& entries, bool accent, Argb mutedColor, MutedFields muted) {
    ThoughtVisual v;
    // Both arrays point into v with matching indexes, so slot i of the icons and slot i of the
    // colours belong to the same glyph.
    std::optional<ThoughtGlyph>* icons[] = {&v.icon, &v.secondaryIcon, &v.tertiaryIcon};
    std::optional<Argb>* colors[] = {&v.iconColor, &v.secondaryIconColor, &v.tertiaryIconColor};
    for (std::size_t i = 0; i < 3 && i < entries.size(); ++i) {
        *icons[i] = entries[i].first;
        if (accent) {
            *colors[i] = entries[i].second;
        }
    }
    // Muted colours are written even to slots without a glyph: one entry with MutedFields::all
    // gives one icon and three colours. They take part in operator==, so a muted visual built from
    // no entries would not be isEmpty().
    if (!accent) {
        const std::size_t filled =
            muted == MutedFields::all ? 3 : (muted == MutedFields::firstTwo ? 2 : 1);
        for (std::size_t i = 0; i < filled; ++i) {
            *colors[i] = mutedColor;
        }
    }
    return v;
}

int lineCountFor(std::int64_t textLength) {
    // Lower bounds are inclusive: 249 gives 1 line, 250 gives 2, 1199 gives 2 and 1200 gives 3; a
    // length of 0 still gives 1.
    if (textLength < 250) {
        return 1;
    }
    return textLength < 1200 ? 2 : 3;
}

}  // namespace

const char* glyphName(ThoughtGlyph glyph) {
    // There is no default case, so compilers that check enum switches can report a newly added
    // glyph that has no name yet.
    switch (glyph) {
        case ThoughtGlyph::schedule:
            return "schedule";
        case ThoughtGlyph::layersOutlined:
            return "layers_outlined";
        case ThoughtGlyph::linkOutlined:
            return "link_outlined";
        case ThoughtGlyph::notificationsNone:
            return "notifications_none";
        case ThoughtGlyph::descriptionOutlined:
            return "description_outlined";
        case ThoughtGlyph::micNoneRounded:
            return "mic_none_rounded";
        case ThoughtGlyph::imageOutlined:
            return "image_outlined";
        case ThoughtGlyph::insertDriveFileOutlined:
            return "insert_drive_file_outlined";
    }
    return "";
}

ThoughtVisual ThoughtVisual::fromTraits(const design::AppThemeData& theme,
                                        const ThoughtTraits& traits, bool accent) {
    const Palette c = paletteOf(theme);
    const bool bodyText = traits.textLength > 0;
    const bool hasMedia = traits.hasImage || traits.hasAudio || traits.hasFile;
    // Media with a title or preview counts as textual even without body text, so a titled image
    // takes the description glyph rather than the image glyph.
    const bool isTextual = bodyText || (hasMedia && traits.hasText);
    // Checklist counts alone do not make a project: 3 tasks with textLength 0 fall through to the
    // later cases.
    const bool isProject = bodyText && traits.tasksTotal >= 1;
    const bool imageOnly = traits.hasImage && !bodyText;
    const bool fileOnly = traits.hasFile && !bodyText;
    const int lines = lineCountFor(traits.textLength);
    const auto withProgress = [&](ThoughtVisual v) {
        // 2 done out of 5 gives the label "2/5" and a progress of 0.4.
        v.progressLabel =
            std::to_string(traits.tasksDone) + "/" + std::to_string(traits.tasksTotal);
        v.progress = traits.tasksTotal == 0 ? 0.0
                                            : static_cast<double>(traits.tasksDone) /
                                                  static_cast<double>(traits.tasksTotal);
        return v;
    };
    const auto finish = [&](ThoughtVisual v) {
        // The bare {} returns below skip this step, so they stay isEmpty() even for a note with
        // media.
        v.showAttachmentIndicator = hasMedia;
        return v;
    };
    Entries e;
    // A schedule outranks the other cases, tasks included. Push order decides what survives the
    // cut to three: a scheduled project with a link and a reminder loses the reminder, and a
    // scheduled text note with both loses the description glyph.
    if (traits.hasSchedule) {
        e.emplace_back(ThoughtGlyph::schedule, c.event);
        if (isProject) {
            e.emplace_back(ThoughtGlyph::layersOutlined, c.project);
        }
        if (traits.hasExternalLink) {
            e.emplace_back(ThoughtGlyph::linkOutlined, c.link);
        }
        if (traits.hasReminder) {
            e.emplace_back(ThoughtGlyph::notificationsNone, c.reminder);
        }
        if (bodyText && !isProject) {
            e.emplace_back(ThoughtGlyph::descriptionOutlined, c.note);
        }
        ThoughtVisual v = fromEntries(e, accent, c.muted, MutedFields::all);
        v.lineCount = lines;
        return finish(isProject ? withProgress(std::move(v)) : std::move(v));
    }
    if (isProject) {
        e.emplace_back(ThoughtGlyph::layersOutlined, c.project);
        if (traits.hasExternalLink) {
            e.emplace_back(ThoughtGlyph::linkOutlined, c.link);
        }
        if (traits.hasReminder) {
            e.emplace_back(ThoughtGlyph::notificationsNone, c.reminder);
        }
        // Unlike a scheduled project, this one leaves lineCount unset and carries progress only.
        return finish(withProgress(fromEntries(e, accent, c.muted, MutedFields::all)));
    }
    if (!traits.isTask) {
        if (traits.hasReminder) {
            // The reminder mark stands alone here, so it takes its own colour at full strength.
            if (accent) {
                // The two styles order the glyphs differently: with accent the link comes first
                // and the reminder second, without it the reminder leads. Text and media add no
                // glyph in this case, and lineCount stays unset.
                if (traits.hasExternalLink) {
                    e.emplace_back(ThoughtGlyph::linkOutlined, c.link);
                }
                e.emplace_back(ThoughtGlyph::notificationsNone, kReminderColor);
            } else {
                e.emplace_back(ThoughtGlyph::notificationsNone, c.muted);
                if (traits.hasExternalLink) {
                    e.emplace_back(ThoughtGlyph::linkOutlined, c.muted);
                }
            }
            return finish(fromEntries(e, accent, c.muted, MutedFields::firstTwo));
        }
        // Audio wins over text: the microphone replaces the description glyph and no line count is
        // set, even when the note also has body text.
        if (traits.hasAudio || isTextual) {
            e.emplace_back(
                traits.hasAudio ? ThoughtGlyph::micNoneRounded : ThoughtGlyph::descriptionOutlined,
                traits.hasAudio ? c.voice : c.note);
            if (traits.hasExternalLink) {
                e.emplace_back(ThoughtGlyph::linkOutlined, c.link);
            }
            ThoughtVisual v = fromEntries(e, accent, c.muted, MutedFields::firstTwo);
            if (!traits.hasAudio) {
                v.lineCount = lines;
            }
            return finish(std::move(v));
        }
        // No body text is left at this point, and an image goes before a file. The link glyph
        // serves a note with no media whose title or preview holds the link; a plain title without
        // body or media gives an empty visual.
        if (imageOnly) {
            e.emplace_back(ThoughtGlyph::imageOutlined, c.note);
        } else if (fileOnly) {
            e.emplace_back(ThoughtGlyph::insertDriveFileOutlined, c.file);
        } else if (traits.hasExternalLink) {
            e.emplace_back(ThoughtGlyph::linkOutlined, c.link);
        } else {
            return {};
        }
        return finish(fromEntries(e, accent, c.muted, MutedFields::firstOnly));
    }
    // Tasks without schedule or project. With accent, a task lacking visible content shows
    // nothing, not even its reminder; the muted style does not make this test.
    if (accent && !traits.hasVisibleContent) {
        return {};
    }
    if (traits.hasExternalLink) {
        e.emplace_back(ThoughtGlyph::linkOutlined, c.link);
    }
    if (traits.hasReminder) {
        e.emplace_back(ThoughtGlyph::notificationsNone, c.reminder);
    }
    if (bodyText) {
        e.emplace_back(ThoughtGlyph::descriptionOutlined, c.note);
    }
    // Needed because fromEntries would otherwise fill three muted colours with no glyph to draw.
    // With accent, an empty list goes on: a task with only a title gets no icon but a lineCount of
    // 1.
    if (!accent && e.empty()) {
        return {};
    }
    ThoughtVisual v = fromEntries(e, accent, c.muted, MutedFields::all);
    v.lineCount = lines;
    return finish(std::move(v));
}

ThoughtVisual ThoughtVisual::resolve(const design::AppThemeData& theme, const ThoughtTraits& traits,
                                     bool accent,
                                     const std::optional<std::string>& currentFestiveEventId) {
    ThoughtVisual v = fromTraits(theme, traits, accent);
    // When no event is active, the current id is nullopt and differs from the note's id, so the
    // plain visual is returned. Tasks never take the festive mark.
    if (!traits.festiveEventId || traits.festiveEventId != currentFestiveEventId || traits.isTask) {
        return v;
    }
    // Only gaps are filled, so glyphs already chosen stay. A note with just a title naming the
    // event, empty until here, gets the description glyph and one line; iconColor remains unset.
    if (!v.icon) {
        v.icon = ThoughtGlyph::descriptionOutlined;
    }
    if (!v.lineCount) {
        v.lineCount = 1;
    }
    v.festiveEventId = traits.festiveEventId;
    return v;
}

}  // namespace kestrova::notes
