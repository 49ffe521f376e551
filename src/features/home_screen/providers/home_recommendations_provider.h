// The home recommendations holder: for the signed-in user on Home, the ranked summary of
// logic/home_recommendations.h over one read of the database, recomputed every 900 s and when
// the switch, the user, the database, the selected folder or the sensitive scope changes.
#pragma once

#include <optional>
#include <string>

#include "core/state/providers.h"
#include "db/app_database.h"
#include "features/home_screen/logic/home_recommendations.h"
#include "notes/sensitive/sensitive_scope.h"

namespace kestrova::home {

inline constexpr const char* kRecommendationsEnabledKey = "home_recommendations_enabled_v1";

// The signed-in user's id, none while signed out: the cloud account sets it on every change of
// its session, so the summary follows sign-in and sign-out without a rebuild of the app.
class SignedInUserIdNotifier : public Notifier<std::optional<std::string>> {
  public:
    std::optional<std::string> build() override { return std::nullopt; }
    void set(std::optional<std::string> userId) { setState(std::move(userId)); }
};
inline const auto homeSignedInUserIdProvider =
    NotifierProvider<SignedInUserIdNotifier>({.name = "homeSignedInUserIdProvider"});

// The on/off switch: true unless the preference says false.
extern const Provider<bool> homeRecommendationsEnabledProvider;

extern const FutureProvider<HomeRecommendationsSummary> homeTopRecommendationsProvider;

// The candidates query (at most 96 live notes outside the sensitive scope, pinned first, then by
// their latest activity) and the ranking, on `database`.
Task<HomeRecommendationsSummary> computeHomeRecommendations(db::AppDatabase& database,
                                                            sensitive::SensitiveScope scope,
                                                            DateTime now);

}  // namespace kestrova::home
