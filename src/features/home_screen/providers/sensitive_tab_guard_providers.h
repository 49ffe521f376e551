// The holders behind the sensitive tab guard and the first-sync card. The home screen watches
// sensitiveTabGuardProvider once; from then on hiding sensitive notes closes every tab that shows
// one and sends a hidden folder selection back to Home. The account state the card needs comes
// through firstSyncInputsProvider, which defaults to "signed out".
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <set>

#include "core/state/providers.h"
#include "features/home_screen/providers/sensitive_tab_guard.h"

namespace kestrova::notes {

extern const StreamProvider<std::set<std::int64_t>> hiddenOpenTabNoteIdsProvider;
extern const Provider<std::optional<std::int64_t>> hiddenSelectedRiverIdProvider;
// Building it installs the guard's two listeners; it lives as long as the container.
extern const Provider<bool> sensitiveTabGuardProvider;

class FirstSyncNotifier : public Notifier<FirstSyncState> {
  public:
    FirstSyncState build() override { return {}; }
    void hold(FirstSyncHold reason) { setState({reason, state().cloudEmpty}); }
    void clear() {
        if (state().hold) {
            setState({std::nullopt, state().cloudEmpty});
        }
    }
    void setCloudEmpty(bool empty) {
        if (state().cloudEmpty != empty) {
            setState({state().hold, empty});
        }
    }
};

inline const auto firstSyncStateProvider =
    NotifierProvider<FirstSyncNotifier>({.name = "firstSyncStateProvider"});

struct FirstSyncInputs {
    bool signedIn = false;
    Loadable<bool> cloudSyncEnabled{};
    Loadable<bool> hasCompletedInitialSync{};
};

// The account's side of the card: the app sets it as the account and the sync bookkeeping change.
class FirstSyncInputsNotifier : public Notifier<FirstSyncInputs> {
  public:
    FirstSyncInputs build() override { return {}; }
    void set(FirstSyncInputs next) { setState(std::move(next)); }
};
inline const auto firstSyncAccountProvider =
    NotifierProvider<FirstSyncInputsNotifier>({.name = "firstSyncAccountProvider"});
inline const auto firstSyncInputsProvider =
    Provider<FirstSyncInputs>([](Ref& ref) { return ref.watch(firstSyncAccountProvider); },
                              {.name = "firstSyncInputsProvider"});

extern const Provider<bool> isDownloadingNotesProvider;

// What the downloading-notes card's button needs from sync and the card itself.
struct DownloadingNotesCardPorts {
    // A user-started sync (no forced full sync, no success message); true when a pass ran,
    // false when it stopped before one (sync off, terms, signed out, password dialog dismissed).
    std::function<Task<bool>()> runManualSync;
    std::function<Task<bool>()> hasEncryptionPassword;
    std::function<bool()> cardShown;
};

// The card's button: clears the hold, runs the sync and, when no pass ran and the card is still
// there, holds as paused (a password is stored, or asking failed) or as needing the password.
Task<void> runDownloadingNotesCardAction(std::shared_ptr<FirstSyncNotifier> firstSync,
                                         DownloadingNotesCardPorts ports);

}  // namespace kestrova::notes
