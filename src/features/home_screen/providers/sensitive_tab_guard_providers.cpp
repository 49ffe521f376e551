// g++ 12 reports the empty optional that a stream holder settles with on an error as possibly
// uninitialised; the optional is never read there.
#if defined(__GNUC__) && !defined(__clang__)
#pragma GCC diagnostic ignored "-Wmaybe-uninitialized"
#endif

#include "features/home_screen/providers/sensitive_tab_guard_providers.h"

#include <memory>

#include "core/async/main_loop.h"
#include "core/async/stream_controller.h"
#include "features/home_screen/providers/note_list_providers.h"
#include "notes/providers/folder_providers.h"
#include "notes/providers/thought_labels.h"
#include "notes/sensitive/sensitive_providers.h"

namespace kestrova::notes {

// While sensitive notes are shown this returns before it watches the open tabs, so opening or
// closing a tab then does not rebuild it.
const StreamProvider<std::set<std::int64_t>> hiddenOpenTabNoteIdsProvider(
    [](Ref& ref) {
        using Ids = std::set<std::int64_t>;
        if (!ref.watch(sensitive::sensitiveAccessProvider).isHidden()) {
            return streamFromValues<Ids>({Ids{}});
        }
        // Closing tabs changes this key, so the guard's own closing rebuilds the stream with the
        // ids that remain. Open notes 4 and 9 give the key "4,9", hence two placeholders and two
        // arguments below.
        const std::vector<std::int64_t> open =
            parseThoughtIdsKey(ref.watch(openThoughtIdsKeyProvider));
        if (open.empty()) {
            return streamFromValues<Ids>({Ids{}});
        }
        const auto database = ref.watch(databaseProvider);
        // The callback does nothing; its capture holds the database handle until this build is
        // disposed.
        ref.onDispose([database] {});
        std::vector<db::SqlValue> args(open.begin(), open.end());
        // Both tables are named because a note can become hidden through its folder as well as by
        // its own flag.
        auto rows = database->watchCustom(
            hiddenOpenNoteIdsSql(open.size()), std::move(args), {"thoughts", "rivers"},
            {.columns = {{"thoughts", {"id", "is_sensitive", "river_id"}}}});
        return rows.map([](const std::vector<db::ResultRow>& emitted) {
            Ids ids;
            for (const db::ResultRow& row : emitted) {
                ids.insert(row.read<std::int64_t>("id"));
            }
            return ids;
        });
    },
    {.name = "hiddenOpenTabNoteIdsProvider"});

// The early return repeats a test of hiddenSelectedRiverId so that the folder scope is watched
// only when it can matter. Until the scope has loaded the result is empty; its arrival rebuilds
// this and may then name the folder.
const Provider<std::optional<std::int64_t>> hiddenSelectedRiverIdProvider(
    [](Ref& ref) -> std::optional<std::int64_t> {
        const auto access = ref.watch(sensitive::sensitiveAccessProvider);
        const auto selected = ref.watch(selectedRiverIdProvider);
        if (!access.isHidden() || !selected) {
            return std::nullopt;
        }
        const auto scope = ref.watch(sensitiveRiverIdsProvider);
        std::optional<std::set<std::int64_t>> loaded;
        if (const auto* ids = scope.valueOrNull()) {
            loaded = *ids;
        }
        return hiddenSelectedRiverId(access, selected, loaded);
    },
    {.name = "hiddenSelectedRiverIdProvider"});

const Provider<bool> sensitiveTabGuardProvider(
    [](Ref& ref) {
        // A failing query leaves the last good set in place: nothing is closed for an error.
        auto last = std::make_shared<std::set<std::int64_t>>();
        ref.listen(
            hiddenOpenTabNoteIdsProvider,
            [last, &container = ref.container()](const AsyncValue<std::set<std::int64_t>>& next) {
                if (next.hasValue() && !next.hasError()) {
                    *last = next.value();
                }
                if (!last->empty()) {
                    container.read(editorWorkspacePortProvider).closeTabsForThoughts(*last);
                }
            },
            true);
        // The task queued below can run after this holder is gone. The flag is shared with it and
        // tested first, so the container reference is not touched once the holder has been
        // disposed.
        auto alive = std::make_shared<bool>(true);
        ref.onDispose([alive] { *alive = false; });
        ref.listen(hiddenSelectedRiverIdProvider,
                   [alive, &container = ref.container()](const std::optional<std::int64_t>& next) {
                       if (!next) {
                           return;
                       }
                       // After the current event, so that a selection made in the same event
                       // is compared rather than overwritten.
                       runOnMain([alive, &container, id = *next] {
                           // The id is compared again because the selection may have moved on. If
                           // hidden folder 5 queued this and folder 8 was chosen meanwhile, the
                           // read no longer gives 5 and the new choice stays.
                           if (*alive && container.read(hiddenSelectedRiverIdProvider) == id) {
                               container.notifier(selectedRiverIdProvider)->select(std::nullopt);
                           }
                       });
                   });
        return true;
    },
    {.name = "sensitiveTabGuardProvider"});

const Provider<bool> isDownloadingNotesProvider(
    [](Ref& ref) {
        // The value is not used; watching it makes the answer be worked out again when the
        // first-sync state changes.
        ref.watch(firstSyncStateProvider);
        const FirstSyncInputs inputs = ref.watch(firstSyncInputsProvider);
        return isDownloadingNotes(inputs.signedIn, inputs.cloudSyncEnabled,
                                  inputs.hasCompletedInitialSync);
    },
    {.name = "isDownloadingNotesProvider"});

// Both parameters are taken by value so that they live in the coroutine across its suspensions.
// The card or the notifier may go away during either wait, which is why both are asked about again
// afterwards.
Task<void> runDownloadingNotesCardAction(std::shared_ptr<FirstSyncNotifier> firstSync,
                                         DownloadingNotesCardPorts ports) {
    if (firstSync->mounted()) {
        firstSync->clear();
    }
    auto syncing = ports.runManualSync();
    const bool passRan = co_await std::move(syncing);
    if (passRan || !ports.cardShown()) {
        co_return;
    }
    Loadable<bool> hasPassword;
    try {
        auto asking = ports.hasEncryptionPassword();
        hasPassword.value = co_await std::move(asking);
    } catch (...) {
        hasPassword.failed = true;  // counts as stored: never ask for a password we may have
    }
    if (ports.cardShown() && firstSync->mounted()) {
        const FirstSyncState next = firstSyncStateAfterCardRun(false, hasPassword);
        // With passRan false the state always carries a hold, so the optional can be read
        // directly. Only the reason is passed on; hold() keeps the current cloudEmpty.
        firstSync->hold(*next.hold);
    }
}

}  // namespace kestrova::notes
