/*
 * Keeps a linear undo history for each note in two tables, one with whole-content entries ordered
 * by sequence and one with a pointer to the current entry. Inside a database job, entriesFor lists
 * the entries without content, ensurePointer settles which one is current, and stateFrom turns
 * both into the returned state. Recording goes through recordText, which compares with the current
 * entry, cuts the redo branch, appends and trims. Undo and redo go through moveIn, which changes
 * the pointer and no entry. Contents travel as EntryText views, so the text behind them must
 * outlive the call.
 */
#include "features/thought_editor/services/thought_editor_history_repository.h"

#include <algorithm>
#include <set>
#include <stdexcept>
#include <utility>

#include "db/query/memory_map.h"
#include "db/tables/detail/free_table.h"

namespace kestrova::thought_editor {
namespace {

using Entries = std::vector<db::ThoughtEditorHistoryEntry>;

const db::ThoughtEditorHistoryEntriesTable& entriesTable() {
    return db::detail::freeTable<db::ThoughtEditorHistoryEntriesTable>();
}
const db::ThoughtEditorHistoryPointersTable& pointersTable() {
    return db::detail::freeTable<db::ThoughtEditorHistoryPointersTable>();
}

// The note's entries without their content (id, sequence and source only): the entries of a
// 1 MB note hold some 90 MB of text, which every checkpoint read several times for one entry.
Entries entriesFor(db::Session& s, std::int64_t thoughtId) {
    // The rows come back oldest first, and callers depend on it: rows.back() is the newest entry,
    // and trimming takes from the front. Title, body and the other content fields keep their
    // defaults, so such a row must not go to snapshotOfRow as if it held the text.
    Entries out;
    for (const auto& row :
         s.select("SELECT id, sequence, source FROM thought_editor_history_entries "
                  "WHERE thought_id = ? ORDER BY sequence ASC",
                  {thoughtId})) {
        db::ThoughtEditorHistoryEntry entry;
        entry.id = row.read<std::int64_t>("id");
        entry.thoughtId = thoughtId;
        entry.sequence = row.read<std::int64_t>("sequence");
        entry.source = row.read<std::string>("source");
        out.push_back(std::move(entry));
    }
    return out;
}

// An entry's content as views: of a snapshot, or of the editor's forms where they lie.
struct EntryText {
    // Nothing here owns its characters: the views hold while the snapshot, note or
    // HistoryTextInPlace they were made from stays alive and unchanged.
    std::string_view title;
    std::string_view body;
    std::optional<std::string_view> bodyJson;
    std::string_view bodyFormat;
    std::string_view bodyPlaintext;
};

EntryText textOf(const ThoughtEditorHistorySnapshot& s) {
    return {s.title, s.body,
            s.bodyJson ? std::optional<std::string_view>(*s.bodyJson) : std::nullopt, s.bodyFormat,
            s.bodyPlaintext};
}

// A note without a title is viewed as having an empty one, as in historySnapshotOfThought, so both
// ways of seeding store the same text.
EntryText textOf(const db::Thought& note) {
    return {note.title ? std::string_view(*note.title) : std::string_view(), note.body,
            note.bodyJson ? std::optional<std::string_view>(*note.bodyJson) : std::nullopt,
            note.bodyFormat, note.bodyPlaintext};
}

// title and bodyFormat are strings inside the struct itself, so their views end with the struct;
// the other three depend on what owner keeps alive.
EntryText textOf(const HistoryTextInPlace& s) {
    return {s.title, s.body, s.bodyJson, s.bodyFormat, s.bodyPlaintext};
}

// Adds the bytes of body, body JSON and plain text; the title is not counted, and a sum equal to
// the limit is long. With 100,000 + 120,000 + 50,000 the sum is 270,000, above 262,144, so the
// entry is long although no single text is.
bool isLong(const EntryText& text) {
    return text.body.size() + (text.bodyJson ? text.bodyJson->size() : 0) +
               text.bodyPlaintext.size() >=
           kLongHistoryEntryBytes;
}

ThoughtEditorHistorySnapshot ownedCopy(const EntryText& text) {
    return {std::string(text.title), std::string(text.body),
            text.bodyJson ? std::optional<std::string>(*text.bodyJson) : std::nullopt,
            std::string(text.bodyFormat), std::string(text.bodyPlaintext)};
}

// Bound where the texts lie: through the row types a long note's entry was copied three times
// (its companion, the column map, SQLite's own copy of each value) before it was written.
std::int64_t insertEntry(db::Session& s, std::int64_t thoughtId, std::int64_t sequence,
                         const EntryText& text, ThoughtEditorHistorySource source,
                         const DateTime& now) {
    using db::TextInPlace;
    // The values are bound by position, so a column added to the list needs the same place among
    // them. A missing body JSON is stored as NULL, not as an empty string; entryHolds evens that
    // out. Callers use the result as the new entry's id.
    return s.customInsertBound(
        "INSERT INTO thought_editor_history_entries (thought_id, sequence, source, title, body, "
        "body_json, body_format, body_plaintext, created_at) VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?)",
        {db::SqlValue(thoughtId), db::SqlValue(sequence),
         TextInPlace{db::historySourceName(source)}, TextInPlace{text.title},
         TextInPlace{text.body},
         text.bodyJson ? db::BoundValue(TextInPlace{*text.bodyJson})
                       : db::BoundValue(db::SqlValue(nullptr)),
         TextInPlace{text.bodyFormat}, TextInPlace{text.bodyPlaintext}, db::toSqlValue(now)},
        {{"thought_editor_history_entries", db::UpdateKind::insert}});
}

std::int64_t insertEntry(db::Session& s, std::int64_t thoughtId, std::int64_t sequence,
                         const ThoughtEditorHistorySnapshot& snapshot,
                         ThoughtEditorHistorySource source, const DateTime& now) {
    return insertEntry(s, thoughtId, sequence, textOf(snapshot), source, now);
}

void setPointer(db::Session& s, std::int64_t thoughtId, std::int64_t entryId, const DateTime& now) {
    db::setThoughtEditorHistoryPointer(s, thoughtId, entryId, now);
}

// The pointer's entry when it still exists, else the newest entry (and the pointer moves there).
std::int64_t ensurePointer(db::Session& s, std::int64_t thoughtId, const Entries& rows,
                           const DateTime& now) {
    // No pointer is written for an empty history; stateFrom takes -1 to mean that there is no
    // current entry.
    if (rows.empty()) {
        return -1;
    }
    const auto& p = pointersTable();
    const auto pointer = s.selectSingleOrNull(p, {.where = p.thoughtId.equals(thoughtId)});
    if (pointer) {
        const std::int64_t id = pointer->currentEntryId;
        // The id is looked up among the rows just read, so a pointer to an entry that is gone or
        // belongs to another note is not followed.
        if (std::any_of(rows.begin(), rows.end(), [&](const auto& r) { return r.id == id; })) {
            return id;
        }
    }
    // This writes even when the caller came to read. With entry ids 4, 7 and 9 and a pointer to 5,
    // the pointer moves to 9.
    setPointer(s, thoughtId, rows.back().id, now);
    return rows.back().id;
}

ThoughtEditorHistorySnapshot snapshotOfRow(const db::ThoughtEditorHistoryEntry& row) {
    return {row.title, row.body, row.bodyJson, row.bodyFormat, row.bodyPlaintext};
}

ThoughtEditorHistorySnapshot snapshotOfEntry(db::Session& s, std::int64_t entryId) {
    const auto& t = entriesTable();
    const auto row = s.selectSingleOrNull(t, {.where = t.id.equals(entryId)});
    // A missing entry gives an empty snapshot, not an error.
    return row ? snapshotOfRow(*row) : ThoughtEditorHistorySnapshot{};
}

// The list's row of an entry this transaction wrote, as entriesFor reads it.
db::ThoughtEditorHistoryEntry entryRow(std::int64_t thoughtId, std::int64_t id,
                                       std::int64_t sequence, ThoughtEditorHistorySource source) {
    // The content stays empty, as in entriesFor. The sequence must be the one inserted, since
    // recordText takes its deletion bounds from these rows.
    db::ThoughtEditorHistoryEntry entry;
    entry.id = id;
    entry.thoughtId = thoughtId;
    entry.sequence = sequence;
    entry.source = std::string(db::historySourceName(source));
    return entry;
}

// Whether the entry holds `snapshot` (sameContent), compared inside SQLite: the entry's forms are
// not read out to be compared, and the snapshot's are bound where they lie.
bool entryHolds(db::Session& s, std::int64_t entryId, const EntryText& snapshot) {
    using db::TextInPlace;
    // Comparing with a NULL column gives NULL, not false. That case and a missing row both end as
    // not held, so recordText writes a new entry instead of dropping the text. COALESCE lets a
    // NULL body JSON equal the empty view bound for a missing one.
    const std::vector<db::ResultRow> rows = s.selectBound(
        "SELECT title = ?1 AND body = ?2 AND COALESCE(body_json, '') = ?3 AND body_format = ?4 "
        "AND body_plaintext = ?5 AS same FROM thought_editor_history_entries WHERE id = ?6",
        {TextInPlace{snapshot.title}, TextInPlace{snapshot.body},
         TextInPlace{snapshot.bodyJson.value_or(std::string_view())},
         TextInPlace{snapshot.bodyFormat}, TextInPlace{snapshot.bodyPlaintext},
         db::SqlValue(entryId)});
    return !rows.empty() && rows.front().readNullable<bool>("same").value_or(false);
}

// The state over the entries; only the current entry's content is read.
ThoughtEditorHistoryState stateFrom(db::Session& s, std::int64_t pointerId, const Entries& rows,
                                    bool readCurrent = true) {
    ThoughtEditorHistoryState state;
    if (rows.empty() || pointerId < 0) {
        return state;
    }
    for (const auto& row : rows) {
        state.entries.push_back({row.id, db::historySourceFromName(row.source), {}});
    }
    // The newest entry is the fallback when pointerId matches no row. For ids 4, 7 and 9 with
    // pointerId 7, the loop changes the index from 2 to 1.
    state.index = static_cast<int>(rows.size()) - 1;
    for (std::size_t i = 0; i < rows.size(); ++i) {
        if (rows[i].id == pointerId) {
            state.index = static_cast<int>(i);
            break;
        }
    }
    // Callers that already have the content, or are about to move to another entry, pass false to
    // spare this read.
    if (readCurrent) {
        auto& current = state.entries[static_cast<std::size_t>(state.index)];
        current.snapshot = snapshotOfEntry(s, current.id);
    }
    return state;
}

// Builds the inside of an IN list: 3 gives ?,?,?. The count must match the number of values bound
// with it.
std::string placeholders(std::size_t n) {
    std::string out;
    for (std::size_t i = 0; i < n; ++i) {
        out += i == 0 ? "?" : ",?";
    }
    return out;
}

// Moves the pointer by step, -1 for undo and +1 for redo. No value means that the note has no
// history or nothing lies in that direction.
std::optional<ThoughtEditorHistoryState> moveIn(db::Session& s, std::int64_t thoughtId, int step,
                                                const DateTime& now) {
    const Entries rows = entriesFor(s, thoughtId);
    if (rows.empty()) {
        return std::nullopt;
    }
    // The content of the entry being left is not read, as the target's is the one returned.
    ThoughtEditorHistoryState state =
        stateFrom(s, ensurePointer(s, thoughtId, rows, now), rows, false);
    const int target = state.index + step;
    // An undo at index 0 gives target -1, and a redo at index 2 of 3 entries gives 3; both stop
    // here before the step is written.
    if (target < 0 || target >= static_cast<int>(state.entries.size())) {
        return std::nullopt;
    }
    auto& entry = state.entries[static_cast<std::size_t>(target)];
    setPointer(s, thoughtId, entry.id, now);
    state.index = target;
    entry.snapshot = snapshotOfEntry(s, entry.id);
    return state;
}

}  // namespace

namespace {

// A missing body JSON reads as an empty one. Compared as views: no form is copied to be compared.
bool sameText(const EntryText& a, const EntryText& b) {
    // entryHolds makes the same comparison in SQL. The two have to agree field by field, or
    // sameContent and recording would differ on what counts as a change.
    return a.title == b.title && a.body == b.body &&
           a.bodyJson.value_or(std::string_view()) == b.bodyJson.value_or(std::string_view()) &&
           a.bodyFormat == b.bodyFormat && a.bodyPlaintext == b.bodyPlaintext;
}

}  // namespace

bool sameContent(const ThoughtEditorHistorySnapshot& a, const ThoughtEditorHistorySnapshot& b) {
    return sameText(textOf(a), textOf(b));
}

HistoryTextInPlace HistoryTextInPlace::owning(ThoughtEditorHistorySnapshot snapshot) {
    // The snapshot moves to the heap before any view is made, so the views keep pointing at the
    // same characters when the result is moved or copied. Views of the parameter would dangle once
    // this function returned.
    auto held = std::make_shared<const ThoughtEditorHistorySnapshot>(std::move(snapshot));
    HistoryTextInPlace text{held->title,      held->body,          std::nullopt,
                            held->bodyFormat, held->bodyPlaintext, nullptr};
    if (held->bodyJson) {
        text.bodyJson = *held->bodyJson;
    }
    // Moving the shared pointer hands over ownership and leaves the snapshot where it is, so the
    // views made above stay valid for as long as a copy of owner lives.
    text.owner = std::move(held);
    return text;
}

bool isLongHistoryEntry(const ThoughtEditorHistorySnapshot& snapshot) {
    return isLong(textOf(snapshot));
}

bool isLongHistoryEntry(const HistoryTextInPlace& text) {
    return isLong(textOf(text));
}

bool sameContent(const ThoughtEditorHistorySnapshot& a, const HistoryTextInPlace& b) {
    return sameText(textOf(a), textOf(b));
}

ThoughtEditorHistorySnapshot historySnapshotOfThought(const db::Thought& note) {
    return {note.title.value_or(""), note.body, note.bodyJson, note.bodyFormat, note.bodyPlaintext};
}

const ThoughtEditorHistoryEntryState* ThoughtEditorHistoryState::currentEntry() const {
    // An empty history has index -1 and ends here, so callers must check for null before using the
    // entry.
    if (index < 0 || index >= static_cast<int>(entries.size())) {
        return nullptr;
    }
    return &entries[static_cast<std::size_t>(index)];
}

const ThoughtEditorHistoryEntryState* ThoughtEditorHistoryState::nextEntry() const {
    return canRedo() ? &entries[static_cast<std::size_t>(index + 1)] : nullptr;
}

// An undo leaves the current entry, so that entry's source tells whether the step takes back a
// cloud change. A redo enters the next entry, so redoCloud looks there.
bool ThoughtEditorHistoryState::undoCloud() const {
    return canUndo() && currentEntry()->source == ThoughtEditorHistorySource::cloud;
}

bool ThoughtEditorHistoryState::redoCloud() const {
    return canRedo() && nextEntry()->source == ThoughtEditorHistorySource::cloud;
}

ThoughtEditorHistoryRepository::ThoughtEditorHistoryRepository(db::AppDatabase& database,
                                                               Clock clock)
    : db_(database), clock_(std::move(clock)) {}

Task<ThoughtEditorHistoryState> ThoughtEditorHistoryRepository::loadForThought(db::Thought note) {
    const DateTime now = clock_();
    // The job gets its own note and time and uses no member of this object, so it does not depend
    // on the caller's note staying alive.
    return db_.transaction([note = std::move(note), now](db::Session& s) {
        Entries rows = entriesFor(s, note.id);
        if (rows.empty()) {
            const auto id =
                insertEntry(s, note.id, 1, textOf(note), ThoughtEditorHistorySource::local, now);
            setPointer(s, note.id, id, now);
            // Read again so that the list holds the seeded entry; with the old empty list the
            // returned state would be empty too.
            rows = entriesFor(s, note.id);
        }
        return stateFrom(s, ensurePointer(s, note.id, rows, now), rows);
    });
}

Task<std::optional<ThoughtEditorHistoryState>> ThoughtEditorHistoryRepository::loadExisting(
    std::int64_t thoughtId) {
    const DateTime now = clock_();
    return db_.transaction(
        [thoughtId, now](db::Session& s) -> std::optional<ThoughtEditorHistoryState> {
            // Same path as loadForThought, except that an empty history stays empty. It can still
            // write, since ensurePointer may move the pointer.
            Entries rows = entriesFor(s, thoughtId);
            if (rows.empty()) {
                return std::nullopt;
            }
            return stateFrom(s, ensurePointer(s, thoughtId, rows, now), rows);
        });
}

namespace {

// Makes snapshot the current entry and returns the resulting state. It must run inside a
// transaction: seeding, cutting, inserting, moving the pointer and trimming would leave the
// history half changed if they stopped midway.
ThoughtEditorHistoryState recordText(db::Session& s, std::int64_t thoughtId,
                                     const EntryText& baseline, const EntryText& snapshot,
                                     ThoughtEditorHistorySource source, const DateTime& now) {
    // The entries are read once: what this transaction writes and deletes afterwards is applied
    // to that list, not read back (every checkpoint read the list three times, and the pointer
    // and the current entry's whole content again, to learn what it had just written).
    Entries rows = entriesFor(s, thoughtId);
    std::int64_t pointerId = -1;
    if (rows.empty()) {
        // The baseline becomes entry 1, so that an undo has the earlier text to return to. When it
        // equals snapshot, the comparison below finds the text already held and the history stays
        // at one entry.
        const auto id =
            insertEntry(s, thoughtId, 1, baseline, ThoughtEditorHistorySource::local, now);
        setPointer(s, thoughtId, id, now);
        rows.push_back(entryRow(thoughtId, id, 1, ThoughtEditorHistorySource::local));
        pointerId = id;
    } else {
        pointerId = ensurePointer(s, thoughtId, rows, now);
    }
    const bool leftOut = isLong(snapshot);
    ThoughtEditorHistoryState state = stateFrom(s, pointerId, rows, false);
    // Unchanged content adds no entry, and the current one keeps its source. As this comes before
    // the redo cut, recording the same text after an undo leaves the redo branch in place.
    if (state.index >= 0 &&
        entryHolds(s, state.entries[static_cast<std::size_t>(state.index)].id, snapshot)) {
        auto& current = state.entries[static_cast<std::size_t>(state.index)];
        current.contentLeftOut = leftOut;
        if (!leftOut) {
            current.snapshot = snapshotOfEntry(s, current.id);
        }
        return state;
    }
    const int count = static_cast<int>(state.entries.size());
    // With sequences 1 to 5 and the pointer on 3, entries 4 and 5 are deleted and the new entry
    // takes 4. The list is cut along with the table, because the next sequence comes from its last
    // row.
    if (state.index >= 0 && state.index < count - 1) {
        // Recording after an undo ends the redo branch (the pointer's entry stays).
        const std::int64_t kept = rows[static_cast<std::size_t>(state.index)].sequence;
        s.customUpdate(
            "DELETE FROM thought_editor_history_entries WHERE thought_id = ? AND sequence > ?",
            {thoughtId, kept}, {{"thought_editor_history_entries", db::UpdateKind::remove}});
        std::erase_if(rows, [&](const auto& r) { return r.sequence > kept; });
    }
    // Numbering continues from the last row, not from the count, because trimming removes the low
    // numbers: 31 rows numbered 2 to 32 are followed by 33.
    const std::int64_t sequence = rows.empty() ? 1 : rows.back().sequence + 1;
    const auto id = insertEntry(s, thoughtId, sequence, snapshot, source, now);
    // The pointer moves before the trimming below, which cannot reach the new entry: that one has
    // the highest sequence, and trimming takes the lowest.
    setPointer(s, thoughtId, id, now);
    rows.push_back(entryRow(thoughtId, id, sequence, source));
    if (rows.size() > static_cast<std::size_t>(ThoughtEditorHistoryRepository::kMaxEntries)) {
        // With 32 rows the excess is 1, so the sequence of rows[0] is the bound and one entry
        // goes. With 40 rows it would be 9, and rows[8] would set the bound. This relies on the
        // rows being in ascending order.
        const std::size_t excess =
            rows.size() - static_cast<std::size_t>(ThoughtEditorHistoryRepository::kMaxEntries);
        const std::int64_t oldest = rows[excess - 1].sequence;
        s.customUpdate(
            "DELETE FROM thought_editor_history_entries WHERE thought_id = ? AND sequence <= ?",
            {thoughtId, oldest}, {{"thought_editor_history_entries", db::UpdateKind::remove}});
        std::erase_if(rows, [&](const auto& r) { return r.sequence <= oldest; });
    }
    // The new entry is the current one: its content is what was just written.
    ThoughtEditorHistoryState recorded = stateFrom(s, id, rows, false);
    if (recorded.index >= 0) {
        auto& current = recorded.entries[static_cast<std::size_t>(recorded.index)];
        // A long entry comes back with an empty snapshot, so a reader must check contentLeftOut
        // before taking the empty text for the note's.
        current.contentLeftOut = leftOut;
        if (!leftOut) {
            current.snapshot = ownedCopy(snapshot);
        }
    }
    return recorded;
}

}  // namespace

// Works in the caller's session: it opens no transaction and releases no pages of its own. A long
// snapshot comes back without its content here as well.
ThoughtEditorHistoryState ThoughtEditorHistoryRepository::recordIn(
    db::Session& s, std::int64_t thoughtId, const ThoughtEditorHistorySnapshot& baseline,
    const ThoughtEditorHistorySnapshot& snapshot, ThoughtEditorHistorySource source,
    const DateTime& now) {
    return recordText(s, thoughtId, textOf(baseline), textOf(snapshot), source, now);
}

namespace {

// Moved, not copied: a large note's forms are megabytes each. The checkpoint of a long note
// reads its current entry back to compare: those pages are let go after the transaction, or each
// key's entry would stay mapped (the process grew by the note's size per key).
Task<ThoughtEditorHistoryState> recordReleasingPages(
    db::AppDatabase& database, std::int64_t thoughtId,
    std::optional<ThoughtEditorHistorySnapshot> baseline, HistoryTextInPlace snapshot,
    ThoughtEditorHistorySource source, DateTime now) {
    // The job is started with run, not transaction, so that the page release can be created before
    // the inner transaction and outlive it. The lambda is mutable because it moves its captures
    // out.
    return database.run([thoughtId, baseline = std::move(baseline), snapshot = std::move(snapshot),
                         source, now](db::Session& s) mutable {
        // Let go inside the job, before its answer reaches the caller: the job itself is freed
        // on the worker only after that, and until then it would still hold the note's forms.
        const std::optional<ThoughtEditorHistorySnapshot> base = std::move(baseline);
        const HistoryTextInPlace held = std::move(snapshot);
        // These views point into held, title and format included, so held has to stay in scope
        // until the transaction has returned.
        const EntryText text = textOf(held);
        std::optional<db::MappedPagesRelease> release;
        if (isLong(text)) {
            release.emplace(s);
        }
        return s.transaction([&](db::Session& inner) {
            // Without a baseline a history found empty starts at the text recorded now.
            return recordText(inner, thoughtId, base ? textOf(*base) : text, text, source, now);
        });
    });
}

}  // namespace

Task<ThoughtEditorHistoryState> ThoughtEditorHistoryRepository::recordLocal(
    std::int64_t thoughtId, std::optional<ThoughtEditorHistorySnapshot> baseline,
    ThoughtEditorHistorySnapshot snapshot) {
    return recordLocal(thoughtId, std::move(baseline),
                       HistoryTextInPlace::owning(std::move(snapshot)));
}

Task<ThoughtEditorHistoryState> ThoughtEditorHistoryRepository::recordLocal(
    std::int64_t thoughtId, std::optional<ThoughtEditorHistorySnapshot> baseline,
    HistoryTextInPlace snapshot) {
    return recordReleasingPages(db_, thoughtId, std::move(baseline), std::move(snapshot),
                                ThoughtEditorHistorySource::local, clock_());
}

Task<ThoughtEditorHistoryState> ThoughtEditorHistoryRepository::recordCloud(
    std::int64_t thoughtId, ThoughtEditorHistorySnapshot baseline,
    ThoughtEditorHistorySnapshot snapshot) {
    // In an empty history, differing texts give two entries: the baseline as local entry 1 and the
    // snapshot as cloud entry 2. undoCloud is then true, and one undo returns to the baseline.
    return recordReleasingPages(db_, thoughtId, std::move(baseline),
                                HistoryTextInPlace::owning(std::move(snapshot)),
                                ThoughtEditorHistorySource::cloud, clock_());
}

Task<std::optional<ThoughtEditorHistoryState>> ThoughtEditorHistoryRepository::undo(
    std::int64_t thoughtId) {
    const DateTime now = clock_();
    return db_.transaction([=](db::Session& s) { return moveIn(s, thoughtId, -1, now); });
}

Task<std::optional<ThoughtEditorHistoryState>> ThoughtEditorHistoryRepository::redo(
    std::int64_t thoughtId) {
    const DateTime now = clock_();
    return db_.transaction([=](db::Session& s) { return moveIn(s, thoughtId, +1, now); });
}

// Gives each note without entries a first cloud entry and a pointer to it, and returns how many
// notes that was. Notes that already have entries are left as they are.
int ThoughtEditorHistoryRepository::seedIn(
    db::Session& s, const std::map<std::int64_t, ThoughtEditorHistorySnapshot>& notes,
    const DateTime& now) {
    std::vector<std::int64_t> ids;
    for (const auto& [id, snapshot] : notes) {
        ids.push_back(id);
    }
    // Runs one query per kSeedSlice ids, which bounds the parameters of a statement: 450 ids go
    // out as 200, 200 and 50. sqlHead must end just before the parenthesis of its IN list.
    auto slices = [&](const std::vector<std::int64_t>& all, const std::string& sqlHead,
                      const auto& onRow) {
        for (std::size_t start = 0; start < all.size(); start += kSeedSlice) {
            const std::size_t n = std::min(kSeedSlice, all.size() - start);
            std::vector<db::SqlValue> args;
            for (std::size_t i = 0; i < n; ++i) {
                args.emplace_back(all[start + i]);
            }
            for (const auto& row : s.select(sqlHead + "(" + placeholders(n) + ")", args)) {
                onRow(row);
            }
        }
    };
    std::set<std::int64_t> withHistory;
    slices(ids, "SELECT thought_id, id FROM thought_editor_history_entries WHERE thought_id IN ",
           [&](const db::ResultRow& row) {
               // A note yields one row per entry here; the set folds them into one id.
               withHistory.insert(row.read<std::int64_t>("thought_id"));
           });
    std::vector<std::int64_t> kept;
    for (const std::int64_t id : ids) {
        if (!withHistory.contains(id)) {
            kept.push_back(id);
        }
    }
    if (kept.empty()) {
        return 0;
    }
    for (const std::int64_t id : kept) {
        // Sequence 1 is free because these notes have no entries, and the query below relies on it
        // to find the new rows.
        insertEntry(s, id, 1, notes.at(id), ThoughtEditorHistorySource::cloud, now);
    }
    std::map<std::int64_t, std::int64_t> entryOf;
    slices(kept,
           "SELECT thought_id, id FROM thought_editor_history_entries WHERE sequence = 1 AND "
           "thought_id IN ",
           [&](const db::ResultRow& row) {
               entryOf[row.read<std::int64_t>("thought_id")] = row.read<std::int64_t>("id");
           });
    for (const std::int64_t id : kept) {
        const auto it = entryOf.find(id);
        if (it == entryOf.end()) {
            // An entry that cannot be found again ends the seeding with an exception, so the note
            // is not passed over without a pointer.
            throw std::logic_error("Missing seeded history entry for thought " +
                                   std::to_string(id));
        }
        setPointer(s, id, it->second, now);
    }
    return static_cast<int>(kept.size());
}

void ThoughtEditorHistoryRepository::seedStoredIn(db::Session& s,
                                                  const std::vector<std::int64_t>& thoughtIds,
                                                  const DateTime& now) {
    db::seedThoughtEditorHistory(s, thoughtIds, now);
}

Task<int> ThoughtEditorHistoryRepository::seedCloudEntries(
    std::map<std::int64_t, ThoughtEditorHistorySnapshot> notes) {
    // An empty map returns before a transaction is opened.
    if (notes.empty()) {
        co_return 0;
    }
    const DateTime now = clock_();
    auto seeding = db_.transaction(
        [notes = std::move(notes), now](db::Session& s) { return seedIn(s, notes, now); });
    co_return co_await std::move(seeding);
}

std::vector<std::string> ThoughtEditorHistoryRepository::storedBodiesIn(db::Session& s,
                                                                        std::int64_t thoughtId) {
    // Reads whole rows, unlike entriesFor, so the text of all the note's entries is loaded at
    // once. The order is oldest first, each body followed by its JSON if there is one, so a
    // position in the result does not give the entry's position.
    std::vector<std::string> out;
    const auto& t = entriesTable();
    for (const auto& row :
         s.select(t, {.where = t.thoughtId.equals(thoughtId), .orderBy = {t.sequence.asc()}})) {
        out.push_back(row.body);
        if (row.bodyJson) {
            out.push_back(*row.bodyJson);
        }
    }
    return out;
}

}  // namespace kestrova::thought_editor
