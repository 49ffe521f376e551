/*
 * Turns database queries into streams that emit only when a note's effective row or its draft row
 * differs from the last one emitted. For the effective note, one query reads the note and its
 * draft, lays the draft over the note and computes a compact key; a filter compares that key with
 * the last one passed on, and a final step strips it so subscribers see just the row. The draft
 * watch compares its rows directly. A separate check classifies exceptions that mean a damaged
 * database.
 */
#include "features/thought_editor/services/thought_draft_streams.h"

#include <sqlite3.h>

#include <functional>
#include <string_view>
#include <utility>
#include <vector>

#include "db/query/errors.h"
#include "db/tables/detail/free_table.h"
#include "features/thought_editor/services/remote_thought_snapshot.h"
#include "notes/providers/ordered_stream.h"
#include "notes/repositories/thoughts_repository.h"

namespace kestrova::thought_editor {

namespace {

// What tells two effective rows apart, without their long forms: those are kept as their length
// and hash, taken on the database thread. Holding the last row whole for the comparison kept one
// more copy of a long note's three forms for as long as the note was open.
struct RowKey {
    std::optional<EffectiveThought> rest;  // the row with its long forms emptied
    std::vector<std::pair<std::size_t, std::size_t>> forms;
    friend bool operator==(const RowKey&, const RowKey&) = default;
};

struct KeyedRow {
    std::optional<EffectiveThought> row;
    RowKey key;
};

// Takes the row by mutable reference because the long forms are moved out and back while the rest
// is copied; on return the row holds its original content. A missing row yields an empty key,
// which equals other empty keys.
RowKey keyOf(std::optional<EffectiveThought>& row) {
    RowKey key;
    if (!row) {
        return key;
    }
    db::Thought& t = row->thought;
    const std::hash<std::string_view> hash;
    for (const std::string* form : {&t.body, &t.bodyPlaintext}) {
        key.forms.emplace_back(form->size(), hash(*form));
    }
    // The added one keeps an absent JSON form apart from an empty one: absent gives size 0, an
    // empty string gives 1.
    key.forms.emplace_back(t.bodyJson ? t.bodyJson->size() + 1 : 0,
                           t.bodyJson ? hash(*t.bodyJson) : 0);
    // The short columns are copied with the long ones set aside.
    std::string body = std::move(t.body);
    std::string plaintext = std::move(t.bodyPlaintext);
    std::optional<std::string> json = std::move(t.bodyJson);
    // A moved-from string has unspecified content, so it is cleared explicitly; leftovers would
    // otherwise enter the key and make equal rows differ.
    t.body.clear();
    t.bodyPlaintext.clear();
    t.bodyJson.reset();
    key.rest = EffectiveThought{t, row->fromDirtyDraft};
    t.body = std::move(body);
    t.bodyPlaintext = std::move(plaintext);
    t.bodyJson = std::move(json);
    return key;
}

}  // namespace

Stream<std::optional<EffectiveThought>> watchEffectiveThought(db::AppDatabase& database,
                                                              std::int64_t thoughtId,
                                                              std::uint64_t writer) {
    // The outer optional means nothing was emitted yet, which differs from the empty key of a
    // missing note. So a note missing at the start still emits one empty result.
    auto last = std::make_shared<std::optional<RowKey>>();
    return database
        .watchQuery<KeyedRow>(
            [thoughtId](db::Session& s) -> KeyedRow {
                const auto& t = db::detail::freeTable<db::ThoughtsTable>();
                const auto& d = db::detail::freeTable<db::ThoughtDraftsTable>();
                auto note = s.selectSingleOrNull(t, {.where = t.id.equals(thoughtId)});
                if (!note) {
                    return {};
                }
                const auto draft =
                    s.selectSingleOrNull(d, {.where = d.thoughtId.equals(thoughtId)});
                const bool dirty = draft && draft->dirty;
                KeyedRow keyed{
                    EffectiveThought{applyDraftToThought(draft, std::move(*note)), dirty}, {}};
                keyed.key = keyOf(keyed.row);
                return keyed;
            },
            {"thoughts", "thought_drafts"},
            {.row = {{"thoughts", thoughtId}}, .ignoredWriter = writer})
        // Passed on only when it changed (as `notes::distinct`, by key).
        .where([last](const KeyedRow& keyed) {
            if (last->has_value() && **last == keyed.key) {
                return false;
            }
            *last = keyed.key;
            return true;
        })
        .map([](KeyedRow keyed) { return std::move(keyed.row); });
}

Stream<std::optional<db::ThoughtDraft>> watchThoughtDraft(db::AppDatabase& database,
                                                          std::int64_t thoughtId,
                                                          std::uint64_t writer) {
    return notes::distinct(database.watchQuery<std::optional<db::ThoughtDraft>>(
        [thoughtId](db::Session& s) {
            const auto& d = db::detail::freeTable<db::ThoughtDraftsTable>();
            return s.selectSingleOrNull(d, {.where = d.thoughtId.equals(thoughtId)});
        },
        {"thought_drafts"}, {.ignoredWriter = writer}));
}

// A null pointer counts as no corruption, since rethrowing one is undefined behaviour.
bool isCorruptionError(const std::exception_ptr& error) {
    if (!error) {
        return false;
    }
    try {
        std::rethrow_exception(error);
    } catch (const notes::DatabaseCorruptionRecoveryRequiredException&) {
        return true;
    } catch (const db::SqliteException& e) {
        // For example, SQLITE_CORRUPT_INDEX is 779, whose low byte is 11, SQLITE_CORRUPT, so it
        // matches.
        return e.primaryCode() == SQLITE_CORRUPT || e.primaryCode() == SQLITE_NOTADB;
    } catch (...) {
        return false;
    }
}

}  // namespace kestrova::thought_editor
