// The queries behind the home screen's folder and note lists: the notes of one folder (or of the
// expanded folders) read without their bodies, with the list-body summaries refreshed in batches
// (off the main thread from 25 bodies on), the live note ids, the note counts per folder and the
// folders a user may see. While sensitive notes are hidden every one of them leaves out flagged
// notes and everything filed in the sensitive folder scope.
#pragma once

#include <cstdint>
#include <functional>
#include <map>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "core/async/stream.h"
#include "core/async/stream_subscription.h"
#include "core/async/task.h"
#include "db/app_database.h"
#include "notes/logic/thought_body_facts.h"
#include "notes/sensitive/sensitive_access.h"

namespace kestrova::notes {

// "" while shown; the AND-clause that drops sensitive notes while hidden.
std::string sensitiveListFilter(const sensitive::SensitiveAccess& access);

// The list statement for the notes directly in `riverIds` (none: the notes without a folder).
std::string noteListSql(const std::optional<std::vector<std::int64_t>>& riverIds,
                        const sensitive::SensitiveAccess& access);

struct ListParseStats {
    int statements = 0;     // body reads issued
    int workerBatches = 0;  // batches parsed off the main thread
    int parsedBodies = 0;
};

// A list query's rows turned into list-row notes as they are read, each with its body's stored
// length. A watched list is read this way on the worker, one result row at a time: the whole
// result held as result rows took 1 KB a row, and at 100k notes the 36 MB they left free stayed
// with the worker's allocator arena.
struct ListedRows {
    std::vector<db::Thought> notes;  // bodyPlaintext not set yet
    std::vector<std::optional<std::int64_t>> bodyLengths;
    // A patch of the value before: `notes` are rows of it as they are now, at the same places.
    bool patch = false;
};
// `countSql`, when given, counts the same rows (as "n") with the same arguments: the notes are then
// reserved at once, where growing them in steps held the old and the new copy together.
ListedRows readListedRows(db::Session& session, std::string_view sql,
                          const std::vector<db::SqlValue>& args, std::string_view countSql = {});

// The list-row notes of `rows` (no bodies; bodyPlaintext "1" when the body has visible text),
// after refreshing the summaries of rows without a fresh entry.
Task<std::vector<db::Thought>> thoughtsFromListRows(db::AppDatabase& database, ListedRows rows,
                                                    ListParseStats* stats = nullptr);
Task<std::vector<db::Thought>> thoughtsFromListRows(db::AppDatabase& database,
                                                    std::vector<db::ResultRow> rows,
                                                    ListParseStats* stats = nullptr);

// The list-row columns, comma-separated (for queries of their own that yield list rows).
std::string listRowColumnsSql();

// A list query read on the worker together with the parsed summaries of its rows' bodies, so a
// watched list turns rows into notes on the main thread without a second round trip.
struct ListRowsRead {
    std::vector<db::ResultRow> rows;
    std::vector<std::pair<std::int64_t, ListBodySummaryEntry>> summaries;
};
ListRowsRead readListRows(db::Session& session, const std::string& sql,
                          const std::vector<db::SqlValue>& args);
// Main thread: stores the summaries, then gives the list-row notes.
std::vector<db::Thought> notesFromListRowsRead(const ListRowsRead& read);

// The first screenful of a note list in one statement: its first `limit` rows (list columns and
// body_json), their bodies' summaries parsed from those rows alone, and how many rows the whole
// list has, so a list draws before it has been read whole. An empty list gives no rows and 0.
struct FirstScreenRead {
    ListRowsRead read;
    std::int64_t total = 0;
};
std::string firstScreenSql(const std::optional<std::vector<std::int64_t>>& riverIds,
                           const sensitive::SensitiveAccess& access);
FirstScreenRead readFirstScreenRows(db::Session& session, std::optional<std::int64_t> riverId,
                                    const sensitive::SensitiveAccess& access, std::int64_t limit);

// How a watched list answers a save of notes that stay where they are in it: by reading the whole
// list again, or by a patch of the value before (`ListedRows::patch`, only those notes' rows
// read). A note that joins or leaves the list, or moves in its order, reads the whole list either
// way.
enum class ListSaves { rereadWhole, patchRows };
// The notes of the selected folder, pinned first, newest first.
Stream<ListedRows> watchNoteListRows(db::AppDatabase& database, std::optional<std::int64_t> riverId,
                                     const sensitive::SensitiveAccess& access,
                                     ListSaves saves = ListSaves::rereadWhole);
// The notes directly in any of `riverIds`, in one list.
Stream<ListedRows> watchNoteListRowsIn(db::AppDatabase& database,
                                       const std::vector<std::int64_t>& riverIds,
                                       const sensitive::SensitiveAccess& access);

// Delivers each emission of a list query as list-row notes, one emission after another.
class NoteListHolder {
  public:
    using Listener = std::function<void(const std::vector<db::Thought>&)>;
    NoteListHolder(db::AppDatabase& database, Stream<ListedRows> rows, Listener listener);
    ~NoteListHolder();
    NoteListHolder(const NoteListHolder&) = delete;
    NoteListHolder& operator=(const NoteListHolder&) = delete;

  private:
    Task<void> drain();
    db::AppDatabase& db_;
    Listener listener_;
    std::vector<ListedRows> queue_;
    bool draining_ = false;
    std::shared_ptr<bool> alive_ = std::make_shared<bool>(true);
    StreamSubscription subscription_;
};

struct RiverThoughtCounts {
    std::int64_t active = 0;
    std::int64_t archived = 0;
    friend bool operator==(const RiverThoughtCounts&, const RiverThoughtCounts&) = default;
};

// Counts by folder. Tombstones and insight sources are not counted (the lists never show them),
// and while hidden neither are sensitive notes nor folders in the sensitive scope.
std::map<std::int64_t, RiverThoughtCounts> riverThoughtCounts(
    db::Session& session, const sensitive::SensitiveAccess& access);
Stream<std::map<std::int64_t, RiverThoughtCounts>> watchRiverThoughtCounts(
    db::AppDatabase& database, const sensitive::SensitiveAccess& access);

// The sensitive folder scope computed from folder rows: flagged live folders and every live
// folder below one. A cycle of parent links ends the walk.
std::set<std::int64_t> sensitiveRiverScopeOf(const std::vector<db::River>& rivers);
// The folders the user may see, in display order.
std::vector<db::River> visibleRivers(std::vector<db::River> rivers,
                                     const sensitive::SensitiveAccess& access);

}  // namespace kestrova::notes
