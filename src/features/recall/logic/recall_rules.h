// The daily recall's pure rules: the engine's tuning, the local day key, the next fire time, the
// eligibility, importance and score of a note, the ranking, the seeded daily pick, and the
// notification's body.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "core/time/date_time.h"
#include "db/gen/thought_activities.h"
#include "db/gen/thoughts.h"
#include "features/recall/models/recall_preferences.h"

namespace kestrova::recall {

struct RecallRecommendationProfile {
    std::string engineKey = "daily_specific_recall_v1";
    std::chrono::seconds minimumAge{1'209'600};
    std::chrono::seconds recallCooldown{2'592'000};
    std::size_t topCandidates = 10;
    std::size_t picksPerDay = 1;
    double minimumImportance = 0.34;
    double importanceWeight = 0.44;
    double dormancyWeight = 0.36;
    double ageWeight = 0.2;
    double jitterWeight = 0.08;
    double editCountTarget = 6;
    double openCountTarget = 8;
    double writtenCharsTarget = 2500;
    double readTimeTargetMs = 300000;
    double decayedScoreTarget = 1.5;
    double ageTargetDays = 60;
};

struct RecallCandidateSnapshot {
    db::Thought thought;
    std::optional<db::ThoughtActivity> activity;
    bool inSensitiveRiver = false;
    bool recentlyRecalled = false;
};

struct RecallCandidateBreakdown {
    double importance = 0;
    double score = 0;
};

struct RecallCandidate {
    RecallCandidateSnapshot snapshot;
    RecallCandidateBreakdown breakdown;
};

struct RecallRecommendationResult {
    std::vector<RecallCandidate> candidates;
    std::vector<RecallCandidate> selected;
};

// "2026-03-05": the local date of `t` (year unpadded).
std::string localDayKey(const DateTime& t);
// Tomorrow's local date at the recall time, in UTC.
DateTime nextRecallFireAt(const DateTime& now, std::int64_t timeMinutes);
// When a new pick is shown: today at the recall time while that is still ahead and no recall is
// already planned for today, otherwise tomorrow. In UTC.
DateTime recallFireAt(const DateTime& now, std::int64_t timeMinutes, bool todayAlreadyPlanned);
// The local date of `scheduledFor` at the given minutes, in UTC.
DateTime atTimeOnDayOf(const DateTime& scheduledFor, std::int64_t timeMinutes);

double normalized(double a, double b);
DateTime lastTouch(const RecallCandidateSnapshot& snapshot);
bool isEligible(const RecallCandidateSnapshot& snapshot, const DateTime& now,
                const RecallPreferences& preferences, const RecallRecommendationProfile& profile);
RecallCandidateBreakdown breakdownOf(const RecallCandidateSnapshot& snapshot, const DateTime& now,
                                     const RecallRecommendationProfile& profile);
// Higher score first; then the older last touch; then the lower id.
void rankCandidates(std::vector<RecallCandidate>& candidates);
std::vector<RecallCandidate> selectPicks(std::vector<RecallCandidate> list, const DateTime& now,
                                         const RecallRecommendationProfile& profile);

inline constexpr const char* kRecallNotificationTitle = "Daily Specific Recall";
inline constexpr const char* kRecallFallbackBody = "A thought is ready to revisit.";
std::string notificationBody(const RecallCandidateSnapshot& snapshot);

}  // namespace kestrova::recall
