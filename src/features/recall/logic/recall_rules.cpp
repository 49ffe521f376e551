/*
 * Computes when a recall fires, which notes qualify, how they score and what the notification
 * says. Everything follows from the arguments, with the current time passed in, so the same input
 * gives the same result. Eligibility, the age part of the score and the ranking tie-break all rest
 * on lastTouch, and both the score jitter and the pick are seeded with localDayKey, so they change
 * at local midnight and not between runs on one day.
 */
#include "features/recall/logic/recall_rules.h"

#include <algorithm>
#include <random>

#include <fmt/format.h>

#include "core/text/utf.h"
#include "core/text/whitespace.h"
#include "features/notifications/logic/notification_texts.h"

namespace kestrova::recall {

namespace {

std::string trimmedText(std::string_view s) {
    return std::string(text::trim(s));
}

}  // namespace

// The text is hashed for the jitter and the pick, so a change of format would change both.
std::string localDayKey(const DateTime& t) {
    const DateTimeParts p = t.toLocal().parts();
    return fmt::format("{}-{:02}-{:02}", p.year, p.month, p.day);
}

// On the last day of a month p.day + 1 lies past its end, for example 32, and localFrom has to
// carry it into the next month. The minutes split into hour and minute: 690 is 11:30.
DateTime nextRecallFireAt(const DateTime& now, std::int64_t timeMinutes) {
    const DateTimeParts p = now.toLocal().parts();
    // Day + 1 of the calendar, not now + 24 h: a 23- or 25-hour day still lands on tomorrow.
    return DateTime::localFrom(p.year, p.month, p.day + 1, static_cast<int>(timeMinutes / 60),
                               static_cast<int>(timeMinutes % 60))
        .toUtc();
}

DateTime recallFireAt(const DateTime& now, std::int64_t timeMinutes, bool todayAlreadyPlanned) {
    const DateTime today = atTimeOnDayOf(now, timeMinutes);
    // Strictly after: with a recall time of 11:30, a call at 11:29 gives today, but one at exactly
    // 11:30 gives tomorrow.
    if (!todayAlreadyPlanned && today.isAfter(now)) {
        return today;
    }
    return nextRecallFireAt(now, timeMinutes);
}

// The date is taken after converting to local time, because near midnight the UTC date can be a
// different day.
DateTime atTimeOnDayOf(const DateTime& scheduledFor, std::int64_t timeMinutes) {
    const DateTimeParts p = scheduledFor.toLocal().parts();
    return DateTime::localFrom(p.year, p.month, p.day, static_cast<int>(timeMinutes / 60),
                               static_cast<int>(timeMinutes % 60))
        .toUtc();
}

// Share of a target, capped at 1: 3 of 6 gives 0.5 and 9 of 6 gives 1. Anything below 1 on either
// side gives 0, which also rules out a division by zero.
double normalized(double a, double b) {
    if (b < 1 || a < 1) {
        return 0;
    }
    return std::min(1.0, a / b);
}

// Recorded activity takes precedence over the note's own timestamps, which count only when neither
// an edit nor an opening is recorded.
DateTime lastTouch(const RecallCandidateSnapshot& s) {
    const auto* a = s.activity ? &*s.activity : nullptr;
    if (a && a->lastEditedAt && a->lastOpenedAt) {
        return std::max(*a->lastEditedAt, *a->lastOpenedAt);
    }
    if (a && a->lastEditedAt) {
        return *a->lastEditedAt;
    }
    if (a && a->lastOpenedAt) {
        return *a->lastOpenedAt;
    }
    return std::max(s.thought.updatedAt, s.thought.createdAt);
}

// Archived notes can be let in by preference, but sensitive ones cannot. The default minimum age
// of 1,209,600 seconds is 14 days, and a note touched exactly that long ago is still too recent.
bool isEligible(const RecallCandidateSnapshot& s, const DateTime& now,
                const RecallPreferences& preferences, const RecallRecommendationProfile& profile) {
    return (preferences.includeArchivedThoughts || !s.thought.archived) && !s.thought.isSensitive &&
           !s.inSensitiveRiver && !s.recentlyRecalled &&
           lastTouch(s).isBefore(now - profile.minimumAge);
}

RecallCandidateBreakdown breakdownOf(const RecallCandidateSnapshot& s, const DateTime& now,
                                     const RecallRecommendationProfile& profile) {
    const db::ThoughtActivity a = s.activity.value_or(db::ThoughtActivity{});
    // The weights add up to 1. With the default targets, 3 edits, 8 openings, 1250 characters and
    // no reading time give 0.14 + 0.24 + 0.165 = 0.545.
    const double importance = std::clamp(
        0.28 * normalized(static_cast<double>(a.editCount), profile.editCountTarget) +
            0.24 * normalized(static_cast<double>(a.openCount), profile.openCountTarget) +
            0.33 *
                normalized(static_cast<double>(a.totalWrittenChars), profile.writtenCharsTarget) +
            0.15 * normalized(static_cast<double>(a.totalReadMs), profile.readTimeTargetMs),
        0.0, 1.0);
    // Divided directly because normalized() would turn every score below 1 into 0; here 0.75
    // against the default target of 1.5 counts as 0.5.
    const double decayed =
        a.decayedScore > 0 ? std::min(1.0, a.decayedScore / profile.decayedScoreTarget) : 0.0;
    const double recentActivity =
        std::max(decayed, normalized(static_cast<double>(a.charsAdded7d), 450));
    // High only for a note that was important and has gone quiet. An importance of 0.545 with
    // recent activity of 0.5 gives about 0.27, and an unimportant note stays low however quiet it
    // is.
    const double dormancy = std::clamp((1 - recentActivity) * importance, 0.0, 1.0);
    // Whole days only, rounded down: 47 hours count as 1.
    const auto days =
        std::chrono::duration_cast<std::chrono::hours>(now - lastTouch(s)).count() / 24;
    const double age = normalized(static_cast<double>(days), profile.ageTargetDays);
    const std::string jitterInput =
        profile.engineKey + "|" + std::to_string(s.thought.id) + "|" + localDayKey(now);
    const double jitter = notifications::fnv1a32Utf16(jitterInput) / 2147483647.0;
    // Continuing the example with an age of 0.5, the default weights give 0.240 + 0.098 + 0.1,
    // about 0.438, before the jitter is added.
    return {importance, profile.importanceWeight * importance + profile.dormancyWeight * dormancy +
                            profile.ageWeight * age + profile.jitterWeight * jitter};
}

void rankCandidates(std::vector<RecallCandidate>& candidates) {
    // The final comparison by id makes the order independent of the input order for distinct
    // notes. That matters to any later step that picks by position, as selectPicks does.
    std::stable_sort(candidates.begin(), candidates.end(),
                     [](const RecallCandidate& a, const RecallCandidate& b) {
                         if (a.breakdown.score != b.breakdown.score) {
                             return a.breakdown.score > b.breakdown.score;
                         }
                         const DateTime ta = lastTouch(a.snapshot);
                         const DateTime tb = lastTouch(b.snapshot);
                         if (ta != tb) {
                             return ta.isBefore(tb);
                         }
                         return a.snapshot.thought.id < b.snapshot.thought.id;
                     });
}

// Draws without regard to score; rank matters only through which notes the caller leaves in the
// list. The list is taken by value because picks are moved out of it.
std::vector<RecallCandidate> selectPicks(std::vector<RecallCandidate> list, const DateTime& now,
                                         const RecallRecommendationProfile& profile) {
    std::vector<RecallCandidate> picks;
    if (list.empty()) {
        return picks;
    }
    const std::uint32_t seed =
        notifications::fnv1a32Utf16("select|" + profile.engineKey + "|" + localDayKey(now));
    // mt19937's sequence is fixed by the standard; the modulo keeps the index portable too.
    std::mt19937 generator(seed);
    // Fixed before the loop, as the list shrinks with each pick. The cap also means the list is
    // never empty when the modulo is taken.
    const std::size_t count = std::min(profile.picksPerDay, list.size());
    for (std::size_t i = 0; i < count; ++i) {
        const std::size_t index = generator() % list.size();
        picks.push_back(std::move(list[index]));
        // Removes the moved-from element so that it cannot be drawn again: after a draw from 10
        // notes, the next is from 9.
        list.erase(list.begin() + static_cast<std::ptrdiff_t>(index));
    }
    return picks;
}

std::string notificationBody(const RecallCandidateSnapshot& s) {
    // Tested before any text is read, so a sensitive note's words never reach the notification,
    // whether or not isEligible was asked.
    if (s.thought.isSensitive || s.inSensitiveRiver) {
        return kRecallFallbackBody;
    }
    // The first text that is not blank wins, in the order title, preview, body.
    for (const std::string& candidate :
         {trimmedText(s.thought.title.value_or("")), trimmedText(s.thought.preview.value_or("")),
          trimmedText(s.thought.bodyPlaintext)}) {
        if (candidate.empty()) {
            continue;
        }
        if (text::utf16Length(candidate) <= 96) {
            return candidate;
        }
        // 93 units plus three dots keep the limit of 96. Trimming after the cut avoids a space
        // before the dots.
        return trimmedText(text::utf16Substring(candidate, 0, 93)) + "...";
    }
    return kRecallFallbackBody;
}

}  // namespace kestrova::recall
