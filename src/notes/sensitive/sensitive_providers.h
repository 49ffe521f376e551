// The sensitive-notes holders of the app-wide container: the vault and the access level every
// list reads, the privacy cover flag, the scope of sensitive notes and folders, the predicate
// that drops the notes the vault hides, and the rule that marks the chat of a sensitive note
// sensitive. The PIN store and the per-note chat memory arrive through their own holders, which
// default to "no PIN set" and "no chats".
#pragma once

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "core/prefs/preferences_provider.h"
#include "core/state/providers.h"
#include "db/database_provider.h"
#include "db/gen/thoughts.h"
#include "db/query/session.h"
#include "notes/sensitive/sensitive_access.h"
#include "notes/sensitive/sensitive_scope.h"
#include "notes/sensitive/sensitive_vault.h"

namespace kestrova::sensitive {

inline const auto sensitiveVaultConfigProvider = Provider<SensitiveVaultConfig>(
    [](Ref&) { return SensitiveVaultConfig{}; }, {.name = "sensitiveVaultConfigProvider"});

inline const auto sensitivePinGateProvider = Provider<std::shared_ptr<SensitivePinGate>>(
    [](Ref&) { return std::shared_ptr<SensitivePinGate>(); }, {.name = "sensitivePinGateProvider"});

// The last lifecycle state the vault was told about; only the vault writes it.
class ReportedLifecycleNotifier : public Notifier<AppLifecycleState> {
  public:
    AppLifecycleState build() override { return AppLifecycleState::resumed; }
    void report(AppLifecycleState state) { setState(state); }
};

inline const auto reportedLifecycleProvider =
    NotifierProvider<ReportedLifecycleNotifier>({.name = "reportedLifecycleProvider"});

class SensitiveVaultNotifier : public Notifier<SensitiveVaultState> {
  public:
    SensitiveVaultState build() override;
    // Called by the shell first thing on every lifecycle change.
    void onLifecycleChanged(AppLifecycleState state);
    void hide();
    Task<SensitiveUnlockResult> unlock(std::optional<std::string> pin = std::nullopt);

  private:
    std::shared_ptr<SensitivePinGate> pins_;
    std::shared_ptr<SensitiveVault> vault_;
};

inline const auto sensitiveVaultProvider =
    NotifierProvider<SensitiveVaultNotifier>({.name = "sensitiveVaultProvider"});

inline const auto sensitiveAccessProvider = Provider<SensitiveAccess>(
    [](Ref& ref) {
        return ref.watch(sensitiveVaultProvider).shown ? SensitiveAccess::shown()
                                                       : SensitiveAccess::hidden();
    },
    {.name = "sensitiveAccessProvider"});

// True while the privacy cover must blank the window: shown, and the app hidden or paused.
inline const auto sensitiveCoverProvider = Provider<bool>(
    [](Ref& ref) {
        return ref.watch(sensitiveVaultProvider).shown &&
               ref.watch(sensitiveVaultConfigProvider)
                   .coverStates.contains(ref.watch(reportedLifecycleProvider));
    },
    {.name = "sensitiveCoverProvider"});

extern const StreamProvider<SensitiveScope> sensitiveScopeProvider;

using ThoughtPredicate = std::function<bool(const db::Thought&)>;
// While shown every note is kept; while hidden the scope decides.
extern const FutureProvider<ThoughtPredicate> vaultHidesThoughtProvider;

// The chat each note has (note id to conversation id); the AI chat supplies it.
using ThoughtAiChatMemory = std::map<std::int64_t, std::string>;
inline const auto thoughtAiChatMemoryProvider = Provider<ThoughtAiChatMemory>(
    [](Ref&) { return ThoughtAiChatMemory{}; }, {.name = "thoughtAiChatMemoryProvider"});

// The live, not yet sensitive chats of live sensitive notes among `links` (note id,
// conversation id) pairs, ordered by conversation id.
std::string noteChatSensitivitySql(std::size_t links);

// Started by the root view and kept for the app's life: marks the chat of a sensitive note
// sensitive (never the other way). The value says whether a query is running.
extern const Provider<bool> noteChatSensitivityProvider;

}  // namespace kestrova::sensitive
