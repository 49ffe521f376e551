#include "features/recall/services/recall_recommendation_engine.h"

#include <map>
#include <set>

#include "db/app_database.h"
#include "features/notifications/models/notification_preferences.h"
#include "features/recall/services/recall_history_repository.h"
#include "notes/sensitive/sensitive_scope.h"

namespace kestrova::recall {

Task<RecallRecommendationResult> RecallRecommendationEngine::recommend(
    DateTime now, RecallPreferences preferences) {
    now = now.toUtc();
    RecallRecommendationResult result;
    const auto& t = db_->thoughts();
    auto readingNotes = db_->select(t, {.where = t.deleted.equals(false)});
    const std::vector<db::Thought> notes = co_await std::move(readingNotes);
    if (notes.empty()) {
        co_return result;
    }
    const auto& a = db_->thoughtActivities();
    auto readingActivity = db_->select(a, {.where = a.deleted.equals(false)});
    std::map<std::int64_t, db::ThoughtActivity> activityOf;
    for (db::ThoughtActivity& row : co_await std::move(readingActivity)) {
        activityOf[row.thoughtId] = std::move(row);
    }
    auto readingFolders =
        db_->customSelect("SELECT id FROM " + sensitive::sensitiveRiverScopeSql() + " AS scope");
    std::set<std::int64_t> sensitiveFolders;
    for (const db::ResultRow& row : co_await std::move(readingFolders)) {
        if (const auto id = notifications::readInteger(row["id"])) {
            sensitiveFolders.insert(*id);
        }
    }
    const std::set<std::int64_t> recent =
        co_await history_->recentlySurfacedThoughtIds(now - profile_.recallCooldown);

    for (const db::Thought& note : notes) {
        RecallCandidateSnapshot snapshot;
        snapshot.thought = note;
        if (const auto it = activityOf.find(note.id); it != activityOf.end()) {
            snapshot.activity = it->second;
        }
        snapshot.inSensitiveRiver = note.riverId && sensitiveFolders.contains(*note.riverId);
        snapshot.recentlyRecalled = recent.contains(note.id);
        if (!isEligible(snapshot, now, preferences, profile_)) {
            continue;
        }
        const RecallCandidateBreakdown breakdown = breakdownOf(snapshot, now, profile_);
        if (breakdown.importance < profile_.minimumImportance || !(breakdown.score > 0)) {
            continue;
        }
        result.candidates.push_back({std::move(snapshot), breakdown});
    }
    rankCandidates(result.candidates);
    const std::size_t top = std::min(profile_.topCandidates, result.candidates.size());
    result.selected = selectPicks(
        std::vector<RecallCandidate>(result.candidates.begin(),
                                     result.candidates.begin() + static_cast<std::ptrdiff_t>(top)),
        now, profile_);
    co_return result;
}

}  // namespace kestrova::recall
