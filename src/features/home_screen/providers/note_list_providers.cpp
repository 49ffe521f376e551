// g++ 12 reports the empty optional that a stream holder settles with on an error as possibly
// uninitialised once the holder's value type is an aggregate; the optional is never read there.
#if defined(__GNUC__) && !defined(__clang__)
#pragma GCC diagnostic ignored "-Wmaybe-uninitialized"
#endif

#include "features/home_screen/providers/note_list_providers.h"

#include <algorithm>
#include <memory>

#include "core/async/stream_controller.h"
#include "core/prefs/preferences_provider.h"
#include "core/prefs/preferences_store.h"
#include "features/home_screen/logic/scroll_offsets.h"
#include "notes/providers/folder_providers.h"
#include "notes/providers/note_lists.h"
#include "notes/providers/ordered_stream.h"
#include "notes/providers/repository_providers.h"
#include "notes/sensitive/sensitive_providers.h"

namespace kestrova::notes {

namespace {

using Rows = ListedRows;

// Each emitted result becomes list-row notes, one result after another.
template <typename U>
Stream<U> listNotes(const Ref& ref, const std::shared_ptr<db::AppDatabase>& database,
                    Stream<Rows> rows, std::function<U(std::vector<db::Thought>)> shape) {
    // The closure owns a share of the database, so a mapping still under way keeps it alive.
    // `shape` turns the finished notes into the value the provider publishes.
    return orderedAsyncMap<U>(ref, std::move(rows),
                              std::function<Task<std::optional<U>>(Rows)>(
                                  [database, shape](Rows emitted) -> Task<std::optional<U>> {
                                      auto mapping =
                                          thoughtsFromListRows(*database, std::move(emitted));
                                      co_return shape(co_await std::move(mapping));
                                  }));
}

// The whole list's values, and its patches applied to the list before (a copy with the patched
// rows replaced: the value before is still shown and shared).
Stream<ListedThoughts> listedThoughts(const Ref& ref,
                                      const std::shared_ptr<db::AppDatabase>& database,
                                      Stream<Rows> rows) {
    // Holds the latest list between emissions. A patch builds on what the result before it left
    // here, so the results must be mapped one at a time and in order.
    auto last = std::make_shared<SharedThoughts>();
    return orderedAsyncMap<ListedThoughts>(
        ref, std::move(rows),
        std::function<Task<std::optional<ListedThoughts>>(Rows)>(
            [database, last](Rows emitted) -> Task<std::optional<ListedThoughts>> {
                // Taken out before `emitted` is moved into the mapping.
                const bool patch = emitted.patch;
                auto mapping = thoughtsFromListRows(*database, std::move(emitted));
                std::vector<db::Thought> notes = co_await std::move(mapping);
                if (!patch) {
                    // Counted before the vector is moved away.
                    const std::size_t total = notes.size();
                    *last = std::make_shared<const std::vector<db::Thought>>(std::move(notes));
                    co_return ListedThoughts{*last, total, {}};
                }
                // A patch without rows, or one that comes before any whole list, has nothing to
                // change and gives no new list.
                if (notes.empty() || !*last) {
                    co_return std::nullopt;
                }
                auto next = std::make_shared<std::vector<db::Thought>>(**last);
                std::vector<std::int64_t> patched;
                // A patch replaces rows in place; it neither adds nor moves any. With the list 5,
                // 3, 8 and a patch for 3 and 9, note 3 is replaced, 9 is skipped, `patched` is {3}
                // and the total stays 3.
                for (db::Thought& note : notes) {
                    const auto it =
                        std::find_if(next->begin(), next->end(),
                                     [&](const db::Thought& t) { return t.id == note.id; });
                    if (it != next->end()) {
                        patched.push_back(note.id);
                        *it = std::move(note);
                    }
                }
                // None of the patched notes is in this list, so the copy is dropped and the list
                // already shown stays.
                if (patched.empty()) {
                    co_return std::nullopt;
                }
                const std::size_t total = next->size();
                *last = std::move(next);
                co_return ListedThoughts{*last, total, std::move(patched)};
            }));
}

// Ref comes by value because the coroutine goes on after its caller has returned. All watches are
// made before the wait, so a change of access, database or index is noticed while the read is
// still running.
Task<std::vector<ConnectionEntry>> backlinkEntries(Ref ref, std::int64_t noteId) {
    const bool includeSensitive = !ref.watch(sensitive::sensitiveAccessProvider).isHidden();
    const auto database = ref.watch(databaseProvider);
    const auto index = ref.watch(noteLinkIndexProvider);
    auto reading = cardBacklinks(*database, index, noteId, includeSensitive);
    co_return connectionEntriesOf(co_await std::move(reading));
}

// The linked notes of one note. The note's card facts are awaited first, since they tell whether a
// query is needed at all.
Task<std::vector<ConnectionEntry>> linkedEntries(Ref ref, std::int64_t noteId) {
    const bool includeSensitive = !ref.watch(sensitive::sensitiveAccessProvider).isHidden();
    const auto database = ref.watch(databaseProvider);
    auto waiting = ref.future(noteCardFactsProvider(noteId));
    const NoteCardFacts facts = co_await std::move(waiting);
    // An empty link key ends it here with an empty list and no read of the linked notes.
    if (facts.linkKey.empty()) {
        co_return std::vector<ConnectionEntry>{};
    }
    auto reading = cardLinkedNotes(*database, noteId, includeSensitive);
    co_return connectionEntriesOf(co_await std::move(reading));
}

// A view the user left scrolled is restored to that offset, which needs the whole list.
bool startsScrolled(const Ref& ref, std::optional<std::int64_t> riverId) {
    // Read, not watched: otherwise each saved scroll offset could rebuild the note list that is
    // being scrolled.
    const auto prefs = ref.read(preferencesStoreProvider);
    if (!prefs) {
        return false;
    }
    const auto offsets =
        home::decodeScrollOffsets(prefs->getString(home::kScrollOffsetsKey).value_or(""));
    // Offsets that cannot be decoded count as not scrolled.
    if (!offsets) {
        return false;
    }
    // The key is the optional river id itself, so the view without a selected folder has its own
    // entry. An offset of 0 is the top and needs no restoring.
    const auto it = offsets->find(riverId);
    return it != offsets->end() && it->second > 0;
}

// The first screenful, read in one statement, goes out first; only then does the whole list's
// watched query start, so neither its read nor its rows' bodies hold up the first frame.
struct FirstScreenPump {
    // What the provider's listeners get. Rows travel from `watched` through `wholeRows` to the
    // mapping in listedThoughts, and `wholeNotes` passes the finished lists on to here; the first
    // screenful is added directly.
    StreamController<ListedThoughts> out;
    StreamController<Rows> wholeRows;  // fed from `watched` once the first screen is out
    Stream<Rows> watched;
    StreamSubscription wholeNotes;
    // Filled only after the first-screen read has ended, well or badly.
    StreamSubscription watchedRows;
    bool wholeSeen = false;
};

// Takes the pump weakly, so a read under way does not keep it alive after the provider has been
// disposed.
Task<void> readFirstScreen(std::weak_ptr<FirstScreenPump> weak, Task<FirstScreenRead> reading) {
    std::optional<FirstScreenRead> read;
    try {
        read = co_await std::move(reading);
    } catch (...) {
        // The whole list's query meets the same fault and reports it.
    }
    // Locked only after the wait. If the provider went in the meantime, nothing is sent and the
    // whole list's query is never listened to.
    const auto pump = weak.lock();
    if (!pump) {
        co_return;
    }
    if (read && !pump->wholeSeen) {
        auto notes = notesFromListRowsRead(read->read);
        // The total comes from the read and not from the vector's size, because the vector holds
        // just the first screenful.
        pump->out.add(
            ListedThoughts{std::make_shared<const std::vector<db::Thought>>(std::move(notes)),
                           static_cast<std::size_t>(read->total),
                           {}});
    }
    // Done even when the first read failed, so the whole list still arrives. The callbacks hold
    // the pump weakly: it owns this subscription, and a strong capture would make the two keep
    // each other alive.
    pump->watchedRows = pump->watched.listen(
        [weak](Rows rows) {
            if (const auto p = weak.lock()) {
                p->wholeRows.add(std::move(rows));
            }
        },
        [weak](std::exception_ptr error) {
            if (const auto p = weak.lock()) {
                p->wholeRows.addError(std::move(error));
            }
        });
}

// Wires the pump from its far end: the mapping listens to `wholeRows` before anything can be added
// there, and `watched` stays without a listener until readFirstScreen is done with the first
// screenful.
Stream<ListedThoughts> firstScreenThenWhole(const Ref& ref,
                                            const std::shared_ptr<db::AppDatabase>& database,
                                            std::optional<std::int64_t> riverId,
                                            const sensitive::SensitiveAccess& access) {
    auto pump = std::make_shared<FirstScreenPump>();
    pump->watched = watchNoteListRows(*database, riverId, access, ListSaves::patchRows);
    // The callbacks below use this one, as the pump owns the subscriptions that hold them.
    std::weak_ptr<FirstScreenPump> weak = pump;
    pump->wholeNotes = listedThoughts(ref, database, pump->wholeRows.stream())
                           .listen(
                               [weak](ListedThoughts value) {
                                   if (const auto p = weak.lock()) {
                                       p->wholeSeen = true;
                                       p->out.add(std::move(value));
                                   }
                               },
                               [weak](std::exception_ptr error) {
                                   if (const auto p = weak.lock()) {
                                       p->out.addError(std::move(error));
                                   }
                               });
    Stream<ListedThoughts> result = pump->out.stream();
    // Sent now: the list is first built while the home screen is, and its first screenful is read
    // meanwhile instead of after the screen has been built and shown.
    auto reading = database->runStarted([riverId, access](db::Session& s) {
        return readFirstScreenRows(s, riverId, access, kFirstScreenRows);
    });
    // Runs on its own, so the stream is returned without waiting for the read.
    spawn(readFirstScreen(weak, std::move(reading)), "first screen of notes");
    // This callback is the lasting owner of the pump; the local pointer goes when the function
    // returns. Both subscriptions are cancelled before the pump is let go, and the reset frees it
    // even if the callback object itself lives longer.
    ref.onDispose([pump]() mutable {
        pump->watchedRows.cancel();
        pump->wholeNotes.cancel();
        pump.reset();
    });
    return result;
}

}  // namespace

// Kept in a provider of its own, so the turn outlasts the rebuilds of activeThoughtsProvider and
// is taken once in a container.
const Provider<std::shared_ptr<FirstListTurn>> firstListTurnProvider(
    [](Ref&) { return std::make_shared<FirstListTurn>(); }, {.name = "firstListTurnProvider"});

// The notes of the selected folder, or of the view without one. A change of database, folder or
// access rebuilds the query. The first build may send a first screenful ahead; later ones watch
// the whole list directly.
const StreamProvider<ListedThoughts> activeThoughtsProvider(
    [](Ref& ref) {
        const auto database = ref.watch(databaseProvider);
        const auto riverId = ref.watch(selectedRiverIdProvider);
        const auto access = ref.watch(sensitive::sensitiveAccessProvider);
        const auto turn = ref.read(firstListTurnProvider);
        const bool first = !turn->taken;
        // Taken before the scroll test, so a start at a saved offset uses up the turn as well, and
        // switching folders later does not bring the first-screen path back.
        turn->taken = true;
        if (!first || startsScrolled(ref, riverId)) {
            return listedThoughts(
                ref, database, watchNoteListRows(*database, riverId, access, ListSaves::patchRows));
        }
        return firstScreenThenWhole(ref, database, riverId, access);
    },
    {.name = "activeThoughtsProvider"});

const StreamProvider<ExpandedRiverThoughts> expandedRiverThoughtsProvider(
    [](Ref& ref) {
        const std::set<std::int64_t> expanded = ref.watch(expandedRiverIdsProvider);
        // With nothing expanded, one empty value goes out and no query is watched.
        if (expanded.empty()) {
            return streamFromValues<ExpandedRiverThoughts>({ExpandedRiverThoughts{}});
        }
        const auto database = ref.watch(databaseProvider);
        const auto access = ref.watch(sensitive::sensitiveAccessProvider);
        // This copy serves the query and the grouping alike, so each value names exactly the
        // rivers it was read for.
        std::vector<std::int64_t> ids(expanded.begin(), expanded.end());
        auto rows = watchNoteListRowsIn(*database, ids, access);
        return listNotes<ExpandedRiverThoughts>(
            ref, database, std::move(rows), [ids](std::vector<db::Thought> notes) {
                // A river without notes is still in the ids but has no entry in the map, so a
                // lookup must allow for that.
                ExpandedRiverThoughts grouped{ids, {}};
                for (db::Thought& note : notes) {
                    // Notes keep the query's order within their river. One without a river would
                    // go under key 0.
                    grouped.thoughtsByRiver[note.riverId.value_or(0)].push_back(std::move(note));
                }
                return grouped;
            });
    },
    {.name = "expandedRiverThoughtsProvider"});

const StreamProvider<std::vector<std::int64_t>> activeThoughtIdsProvider(
    [](Ref& ref) {
        const auto database = ref.watch(databaseProvider);
        // Holds the database until the provider is disposed, as the capture is all this callback
        // is for.
        ref.onDispose([database] {});
        // The ids are read on the database worker: in a large library a refresh would otherwise
        // hold the main thread for as long as 100k ids take to read. A sorted vector, read row by
        // row: a set of 100k ids took 4 MB a copy, and the holder keeps two.
        auto ids = database->watchQuery<std::vector<std::int64_t>>(
            [](db::Session& s) {
                // Stays sorted by the query's ORDER BY alone, so that clause must remain.
                std::vector<std::int64_t> live;
                s.selectEach("SELECT id FROM thoughts WHERE deleted = 0 ORDER BY id", {},
                             [&](const db::ResultRow& row) {
                                 live.push_back(row.read<std::int64_t>("id"));
                             });
                // Gives back the spare room left by growing. Where capacity doubles, 100,000 ids
                // sit in 131,072 slots, and trimming frees 31,072 of 8 bytes each, about 249 kB.
                live.shrink_to_fit();
                return live;
            },
            {"thoughts"}, {.columns = {{"thoughts", {"deleted", "id"}}}});
        // A write that leaves the list of ids the same does not reach the listeners.
        return distinct(std::move(ids));
    },
    {.name = "activeThoughtIdsProvider"});

namespace {

// A note's row from `rows` (a watch of it), none while the vault hides the note.
Stream<std::optional<db::Thought>> rowUnlessHidden(
    Ref& ref, const std::shared_ptr<ThoughtsRepository>& repository,
    Stream<std::optional<db::Thought>> rows) {
    using Note = std::optional<db::Thought>;
    // The vault's test is awaited once, before the first row is passed on; a change of it
    // rebuilds the holder.
    auto test = std::make_shared<std::optional<sensitive::ThoughtPredicate>>();
    // std::function needs a closure that can be copied, while the task is awaited by moving it, so
    // it sits behind a shared pointer.
    auto waiting = std::make_shared<Task<sensitive::ThoughtPredicate>>(
        ref.future(sensitive::vaultHidesThoughtProvider));
    // The closure also holds the repository, which keeps it alive for as long as the rows are
    // mapped.
    return orderedAsyncMap<Note>(
        ref, std::move(rows),
        std::function<Task<std::optional<Note>>(Note)>(
            [repository, test, waiting](Note note) -> Task<std::optional<Note>> {
                // The task can be awaited only once. Rows are mapped one after another, so a
                // second row finds the test already stored and does not await the spent task.
                if (!*test) {
                    *test = co_await std::move(*waiting);
                }
                // The empty Note is a real value saying there is no note to show, and it replaces
                // a row shown before. A bare std::nullopt would be the outer optional instead,
                // meaning no value at all.
                if (note && (**test)(*note)) {
                    co_return Note{};
                }
                co_return note;
            }));
}

}  // namespace

// One holder for each note id. Listeners see an empty optional for a note the vault hides, so they
// must handle it even for an id that has a row.
const Family<StreamProvider<std::optional<db::Thought>>, std::int64_t> thoughtByIdProvider =
    StreamProvider<std::optional<db::Thought>>::family<std::int64_t>(
        [](Ref& ref, const std::int64_t& id) {
            const auto repository = ref.watch(thoughtsRepositoryProvider);
            return rowUnlessHidden(ref, repository, repository->watchThoughtById(id));
        },
        // Let go once nothing listens: a long note's row is megabytes.
        {.name = "thoughtByIdProvider", .autoDispose = true});

// Takes the same path through the vault's test as thoughtByIdProvider; only the repository's watch
// differs.
const Family<StreamProvider<std::optional<db::Thought>>, std::int64_t> thoughtHeadByIdProvider =
    StreamProvider<std::optional<db::Thought>>::family<std::int64_t>(
        [](Ref& ref, const std::int64_t& id) {
            const auto repository = ref.watch(thoughtsRepositoryProvider);
            return rowUnlessHidden(ref, repository, repository->watchThoughtHeadById(id));
        },
        {.name = "thoughtHeadByIdProvider", .autoDispose = true});

const StreamProvider<ThoughtLabelMap> editorTabLabelsProvider(
    [](Ref& ref) {
        // The key holds the open ids sorted, so moving tabs around leaves it unchanged: 9 then 4
        // and 4 then 9 both give "4,9". Opening or closing a note changes it and restarts the
        // watch.
        const std::string key = ref.watch(openThoughtIdsKeyProvider);
        const auto database = ref.watch(databaseProvider);
        ref.onDispose([database] {});
        return watchThoughtLabelsByIds(*database, parseThoughtIdsKey(key));
    },
    {.name = "editorTabLabelsProvider", .autoDispose = true});

// Holders are shared by the exact text of the key. "4,9" and "9,4" name the same notes but start
// two watches, so callers should build the key in one fixed order.
const Family<StreamProvider<ThoughtLabelMap>, std::string> thoughtLabelsByIdsProvider =
    StreamProvider<ThoughtLabelMap>::family<std::string>(
        [](Ref& ref, const std::string& key) {
            const auto database = ref.watch(databaseProvider);
            ref.onDispose([database] {});
            return watchThoughtLabelsByIds(*database, parseThoughtIdsKey(key));
        },
        {.name = "thoughtLabelsByIdsProvider", .autoDispose = true});

const StreamProvider<std::vector<RecentThought>> recentlyOpenedThoughtsProvider(
    [](Ref& ref) {
        const auto database = ref.watch(databaseProvider);
        // A change of access rebuilds the watch, so the list is read again under the new rule.
        const auto access = ref.watch(sensitive::sensitiveAccessProvider);
        ref.onDispose([database] {});
        return watchRecentlyOpenedThoughts(*database, access);
    },
    {.name = "recentlyOpenedThoughtsProvider", .autoDispose = true});

const Family<StreamProvider<NoteCardFacts>, std::int64_t> noteCardFactsProvider =
    StreamProvider<NoteCardFacts>::family<std::int64_t>(
        [](Ref& ref, const std::int64_t& noteId) {
            const auto repository = ref.watch(thoughtsRepositoryProvider);
            // Holds the repository until disposal, since the watch is given only a reference to
            // it.
            ref.onDispose([repository] {});
            return watchNoteCardFacts(*repository, noteId);
        },
        {.name = "noteCardFactsProvider", .autoDispose = true});

// One index serves the backlinks of all notes. It is handed out as a shared pointer, so a read
// under way keeps the index it began with even when a new database brings another.
const Provider<std::shared_ptr<NoteLinkIndex>> noteLinkIndexProvider(
    [](Ref& ref) {
        ref.watch(databaseProvider);  // a new database starts a new index
        return std::make_shared<NoteLinkIndex>();
    },
    {.name = "noteLinkIndexProvider"});

// Computed for each note by backlinkEntries, again when something it watches changes, and dropped
// once nothing listens.
const Family<FutureProvider<std::vector<ConnectionEntry>>, std::int64_t> noteBacklinksProvider =
    FutureProvider<std::vector<ConnectionEntry>>::family<std::int64_t>(
        backlinkEntries, {.name = "noteBacklinksProvider", .autoDispose = true});

const Family<FutureProvider<std::vector<ConnectionEntry>>, std::int64_t> noteLinkedNotesProvider =
    FutureProvider<std::vector<ConnectionEntry>>::family<std::int64_t>(
        linkedEntries, {.name = "noteLinkedNotesProvider", .autoDispose = true});

}  // namespace kestrova::notes
