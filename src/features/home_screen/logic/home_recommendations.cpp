/*
 * Ranks candidate notes into three lists for the home screen: pinned notes, active notes and
 * folders. Every note is scored once up front, and all three lists read that same score map.
 * Pinned notes stay out of the active list but still count towards their folder. The result holds
 * copies, while the pointers used along the way refer to the caller's containers.
 */
#include "features/home_screen/logic/home_recommendations.h"

#include <algorithm>
#include <cmath>
#include <limits>

#include "notes/logic/hot_score.h"

namespace kestrova::home {

namespace {

constexpr std::size_t kPinnedLimit = 4;
constexpr std::size_t kActiveLimit = 16;
constexpr std::size_t kRiverLimit = 5;

// Lowers ASCII letters only. Bytes from 0x80 up pass through unchanged, so multi-byte UTF-8
// characters stay intact.
std::string lowered(const std::string& s) {
    std::string out = s;
    std::transform(out.begin(), out.end(), out.begin(), [](unsigned char c) {
        return c < 0x80 ? static_cast<char>(std::tolower(c)) : static_cast<char>(c);
    });
    return out;
}

}  // namespace

HomeRecommendationsSummary rankRecommendations(
    const std::vector<db::Thought>& candidates,
    const std::map<std::int64_t, db::ThoughtActivity>& activities,
    const std::map<std::int64_t, db::River>& liveRivers,
    const std::set<std::int64_t>& sensitiveRiverIds, const DateTime& now) {
    HomeRecommendationsSummary summary;
    if (candidates.empty()) {
        return summary;
    }
    // Each candidate gets an entry here, which is why the later scores.at calls cannot throw.
    std::map<std::int64_t, notes::HotScoreResult> scores;
    const auto activityOf = [&activities](std::int64_t id) -> std::optional<db::ThoughtActivity> {
        const auto it = activities.find(id);
        return it == activities.end() ? std::nullopt : std::optional(it->second);
    };
    for (const db::Thought& note : candidates) {
        scores.emplace(note.id, notes::computeHotScore(note, activityOf(note.id), now));
    }

    std::vector<const db::Thought*> pinned;
    for (const db::Thought& note : candidates) {
        if (note.pinnedAt) {
            pinned.push_back(&note);
        }
    }
    // Latest pin first; the stable sort keeps candidates pinned at the same moment in their given
    // order.
    std::stable_sort(pinned.begin(), pinned.end(), [](const db::Thought* a, const db::Thought* b) {
        return a->pinnedAt->isAfter(*b->pinnedAt);
    });
    // Pinned notes are listed whatever their score. Those past the fourth are left out here and do
    // not move to the active list either.
    for (std::size_t i = 0; i < pinned.size() && i < kPinnedLimit; ++i) {
        summary.pinnedItems.push_back(
            {*pinned[i], "Pinned", scores.at(pinned[i]->id).score, std::nullopt});
    }

    std::vector<HomeSectionItem> active;
    for (const db::Thought& note : candidates) {
        if (note.pinnedAt) {
            continue;
        }
        const auto& s = scores.at(note.id);
        active.push_back({note, s.label, s.score, s.activity});
    }
    std::stable_sort(active.begin(), active.end(),
                     [](const HomeSectionItem& a, const HomeSectionItem& b) {
                         return a.score.value_or(0) > b.score.value_or(0);
                     });
    for (HomeSectionItem& item : active) {
        // Only notes with a score above zero count as active, so the list can be shorter than its
        // limit or empty.
        if (item.score.value_or(0) <= 0) {
            continue;
        }
        summary.activeItems.push_back(std::move(item));
        if (summary.activeItems.size() == kActiveLimit) {
            break;
        }
    }

    // Running totals for one folder. The pointers refer into liveRivers and candidates, which do
    // not change during the call.
    struct Aggregate {
        const db::River* river = nullptr;
        int count = 0;
        double sum = 0;
        const db::Thought* best = nullptr;
        double bestScore = -std::numeric_limits<double>::infinity();
    };
    std::map<std::int64_t, Aggregate> aggregates;
    for (const db::Thought& note : candidates) {
        if (!note.riverId) {
            continue;
        }
        const auto river = liveRivers.find(*note.riverId);
        // A folder is left out when it is not among the live ones, or when either its own flag or
        // the given set marks it as sensitive.
        if (river == liveRivers.end() || river->second.isSensitive ||
            sensitiveRiverIds.contains(*note.riverId)) {
            continue;
        }
        const double score = scores.at(note.id).score;
        Aggregate& a = aggregates[*note.riverId];
        a.river = &river->second;
        a.count += 1;
        a.sum += score;
        // The strict comparison lets the earlier candidate win a tie for best note.
        if (a.best == nullptr || score > a.bestScore) {
            a.best = &note;
            a.bestScore = score;
        }
    }
    for (const auto& [id, a] : aggregates) {
        // One positive measure is enough: a best score of 3 qualifies even if the sum were -1.
        if (a.best != nullptr && (a.bestScore > 0 || a.sum > 0)) {
            summary.riverItems.push_back({*a.river, a.sum, a.bestScore, a.count, *a.best});
        }
    }
    // The sum decides first, then the best score, the note count and finally the name without
    // regard to ASCII case. Sums of 9 and 7 put the first folder ahead even if the second holds
    // the better single note.
    std::sort(summary.riverItems.begin(), summary.riverItems.end(),
              [](const HomeRiverRecommendation& a, const HomeRiverRecommendation& b) {
                  if (a.scoreSum != b.scoreSum) {
                      return a.scoreSum > b.scoreSum;
                  }
                  if (a.bestScore != b.bestScore) {
                      return a.bestScore > b.bestScore;
                  }
                  if (a.count != b.count) {
                      return a.count > b.count;
                  }
                  return lowered(a.river.name) < lowered(b.river.name);
              });
    // Cut only after sorting, so the five strongest folders remain.
    if (summary.riverItems.size() > kRiverLimit) {
        summary.riverItems.resize(kRiverLimit);
    }
    return summary;
}

}  // namespace kestrova::home
