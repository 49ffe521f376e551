/*
 * Scores a note by its pin, how recently it was edited and opened, and how much was added to it,
 * with a short label. Activity times become whole hours, and recency() turns those into decaying
 * weights. The label comes from its own chain of tests, not from the score.
 */
#include "notes/logic/hot_score.h"

#include <algorithm>
#include <chrono>
#include <cmath>
#include <limits>

namespace kestrova::notes {

namespace {

std::optional<std::int64_t> wholeHoursSince(const std::optional<DateTime>& t, const DateTime& now) {
    if (!t) {
        return std::nullopt;
    }
    // The cast cuts towards zero: 23 h 59 min counts as 23, still under the 24 of "Edited today".
    return std::chrono::duration_cast<std::chrono::hours>(now.toUtc() - t->toUtc()).count();
}

double recency(const std::optional<std::int64_t>& hours, double decayDays) {
    if (!hours) {
        return 0.0;
    }
    // `decayDays` is the time to fall to 1/e, not to half: with 3, an age of 72 hours gives about
    // 0.37.
    return std::exp(-static_cast<double>(*hours) / (24.0 * decayDays));
}

}  // namespace

HotScoreResult computeHotScore(const db::Thought& note,
                               const std::optional<db::ThoughtActivity>& activity,
                               const DateTime& now) {
    if (note.archived || note.deleted) {
        // Sorts below every other note, whose scores are clamped to 0 or more.
        return {-std::numeric_limits<double>::infinity(), 0.0, "Archived or deleted"};
    }
    const auto edited = wholeHoursSince(activity ? activity->lastEditedAt : std::nullopt, now);
    const auto opened = wholeHoursSince(activity ? activity->lastOpenedAt : std::nullopt, now);
    const std::int64_t chars = activity ? activity->charsAdded7d : 0;
    const double share = std::clamp(static_cast<double>(chars) / 2000.0, 0.0, 1.0);
    const bool pinned = note.pinnedAt.has_value();
    // Pinned, edited 72 hours ago, never opened, 1000 characters: 0.25 + 0.45 * 0.37 + 0 + 0.3 *
    // 0.5, about 0.57.
    const double score = std::clamp(
        (pinned ? 0.25 : 0.0) + 0.45 * recency(edited, 3) + 0.25 * recency(opened, 5) + 0.3 * share,
        0.0, 1.5);
    std::string label;
    // The first match wins, so a pinned note edited an hour ago reads "Pinned".
    if (pinned) {
        label = "Pinned";
    } else if (edited && *edited < 24) {
        label = "Edited today";
    } else if (edited && *edited < 72) {
        label = "Edited recently";
    } else if (opened && *opened < 24) {
        label = "Opened today";
    } else if (opened && *opened < 72) {
        label = "Opened recently";
    } else if (chars > 0 && share > 0.5) {
        label = "Active writing this week";
    } else if (!activity) {
        label = "No activity yet";
    } else {
        label = "Light activity";
    }
    return {score, share, std::move(label)};
}

}  // namespace kestrova::notes
