/*
 * Reads the visible notes and their activity in one database job, then ranks them by hot score.
 * Both queries share one visibility filter, so activity is read only for notes that can be ranked.
 * The ranking itself touches no database and takes the time as an argument.
 */
#include "features/thought_editor/services/recommended_link_targets.h"

#include <algorithm>
#include <cmath>
#include <map>

#include "db/tables/thought_visibility.h"
#include "notes/logic/hot_score.h"

namespace kestrova::thought_editor {

std::vector<db::Thought> rankLinkTargets(
    std::vector<db::Thought> notes, const std::map<std::int64_t, db::ThoughtActivity>& activity,
    const std::set<std::int64_t>& excludedIds, const DateTime& now) {
    std::vector<std::pair<double, db::Thought>> scored;
    for (auto& note : notes) {
        if (excludedIds.contains(note.id)) {
            continue;
        }
        const auto found = activity.find(note.id);
        // A note without an activity row is still scored instead of being skipped.
        const auto row = found == activity.end()
                             ? std::nullopt
                             : std::optional<db::ThoughtActivity>(found->second);
        const double score = notes::computeHotScore(note, row, now).score;
        // A NaN score would break the strict ordering the sort below depends on, so it must be
        // dropped here.
        if (std::isfinite(score) && score > 0) {
            scored.emplace_back(score, std::move(note));
        }
    }
    // Scores 2, 5 and 5 with edits at 30, 10 and 20 come out as 5 (at 20), 5 (at 10), 2. Notes
    // equal in both keep the order they came in.
    std::stable_sort(scored.begin(), scored.end(), [](const auto& a, const auto& b) {
        if (a.first != b.first) {
            return a.first > b.first;
        }
        return a.second.updatedAt.epochMicros > b.second.updatedAt.epochMicros;
    });
    std::vector<db::Thought> out;
    for (auto& entry : scored) {
        if (out.size() == kRecommendedLinkTargets) {
            break;
        }
        out.push_back(std::move(entry.second));
    }
    return out;
}

Task<std::vector<db::Thought>> recommendedLinkTargets(db::AppDatabase& database,
                                                      std::set<std::int64_t> excludedIds,
                                                      bool includeSensitive, bool includeSources,
                                                      DateTime now) {
    db::AppDatabase* db = &database;
    return database.run([db, excludedIds = std::move(excludedIds), includeSensitive, includeSources,
                         now](db::Session& s) {
        // The alias must be the name the table has in both queries, which is why neither renames
        // `thoughts`.
        const std::string filter = db::visibleThoughtsSqlFilter(
            includeSensitive, {.includeSources = includeSources, .thoughtAlias = "thoughts"});
        std::vector<db::Thought> notes;
        for (const auto& row : s.select("SELECT * FROM thoughts WHERE " + filter, {})) {
            notes.push_back(db->thoughts().map(row));
        }
        std::map<std::int64_t, db::ThoughtActivity> activity;
        if (!notes.empty()) {
            for (const auto& row :
                 s.select("SELECT a.* FROM thought_activities a JOIN thoughts ON thoughts.id = "
                          "a.thought_id WHERE a.deleted = 0 AND " +
                              filter,
                          {})) {
                auto mapped = db->thoughtActivities().map(row);
                // One activity is kept per note: a later row with the same note id replaces the
                // earlier one.
                activity[mapped.thoughtId] = std::move(mapped);
            }
        }
        return rankLinkTargets(std::move(notes), activity, excludedIds, now);
    });
}

}  // namespace kestrova::thought_editor
