// What the app says after a note or folder is marked sensitive, and whether the one-time notice
// that sensitive notes now stay hidden is due. Headless: the preferences, the PIN state and the
// scope are passed in.
#pragma once

#include <memory>
#include <optional>
#include <string>

#include "core/prefs/preferences_store.h"
#include "notes/sensitive/sensitive_scope.h"

namespace kestrova::sensitive {

inline constexpr const char* kFirstMarkPreference = "sensitive_first_mark_v1";
inline constexpr const char* kHiddenNoticePreference = "sensitive_hidden_notice_v1";

struct MarkFollowUp {
    bool offerPin = false;
    std::string snackbar;  // empty with the offer
};

// Records the mark (the notice is then never due, the first mark is remembered) and says what
// follows. Preference failures count as "not the first mark"; `pinSet` none (unreadable) counts
// as a PIN being set.
MarkFollowUp recordSensitiveMark(PreferencesStore* preferences, bool hiddenNow,
                                 std::optional<bool> pinSet);

// The offer's title and message.
std::string pinOfferTitle(bool hidden);
std::string pinOfferMessage(bool hidden);

// Whether the notice shows: not once dismissed; when anything is marked; else when a live
// sensitive chat exists.
bool sensitiveHiddenNoticeDue(PreferencesStore* preferences, const SensitiveScope& scope,
                              bool sensitiveChatExists);
inline constexpr const char* kSensitiveChatExistsSql =
    "SELECT 1 FROM ai_chats WHERE is_sensitive = 1 AND deleted = 0 LIMIT 1";

// The notice's text for the PIN state (none: unreadable, which offers no PIN).
std::string sensitiveHiddenNoticeText(std::optional<bool> pinSet);

void dismissSensitiveHiddenNotice(PreferencesStore* preferences);

}  // namespace kestrova::sensitive
