/*
 * Gathers the connections of one note from the database. Both list queries first load the note and
 * return an empty list when it is missing, then collect ids or link targets, select the matching
 * rows that are not deleted, and apply the sensitive filter in SQL. Backlinks take their sources
 * from the link index, while linked notes take their targets from the note's own body.
 * watchNoteCardFacts reduces the live row to the few facts noteCardFactsOf derives, so edits that
 * leave these alone cause no event.
 */
#include "features/home_screen/providers/context_card_data.h"

#include <algorithm>
#include <charconv>
#include <memory>

#include "core/text/whitespace.h"
#include "features/festive/festive_state.h"
#include "notes/logic/note_links.h"
#include "notes/providers/note_lists.h"
#include "notes/sensitive/sensitive_access.h"

namespace kestrova::notes {

namespace {

sensitive::SensitiveAccess accessFor(bool includeSensitive) {
    return includeSensitive ? sensitive::SensitiveAccess::shown()
                            : sensitive::SensitiveAccess::hidden();
}

// Accepts the text only when all of it is a number in range, so a sync id such as "12ab" is not
// taken for note 12.
std::optional<std::int64_t> decimalId(const std::string& text) {
    std::int64_t id = 0;
    const auto [ptr, ec] = std::from_chars(text.data(), text.data() + text.size(), id);
    if (text.empty() || ec != std::errc() || ptr != text.data() + text.size()) {
        return std::nullopt;
    }
    return id;
}

Task<std::optional<db::Thought>> noteById(db::AppDatabase& database, std::int64_t id) {
    const auto& t = database.thoughts();
    auto reading = database.selectSingleOrNull(t, {.where = t.id.equals(id)});
    co_return co_await std::move(reading);
}

}  // namespace

NoteCardFacts noteCardFactsOf(const std::optional<db::Thought>& note) {
    if (!note) {
        return {};
    }
    NoteCardFacts facts;
    // Whitespace alone counts as blank, but title, body and plain text must all be blank.
    facts.isBlank = text::trim(note->title.value_or("")).empty() &&
                    text::trim(note->body).empty() && text::trim(note->bodyPlaintext).empty();
    for (const std::string& target : noteLinkTargetsOf({note->body, note->bodyJson})) {
        // Joined in the order of the targets, so links to 12 and then 7 give "12\n7", and swapping
        // them changes the key.
        facts.linkKey += facts.linkKey.empty() ? target : "\n" + target;
    }
    return facts;
}

Stream<NoteCardFacts> watchNoteCardFacts(ThoughtsRepository& repository, std::int64_t noteId) {
    // Shared because the filter runs after this function has returned, and copies of it must see
    // the same last value. Each call has its own.
    auto last = std::make_shared<std::optional<NoteCardFacts>>();
    return repository.watchThoughtById(noteId)
        .map([](const std::optional<db::Thought>& note) { return noteCardFactsOf(note); })
        .where([last](const NoteCardFacts& facts) {
            // Nothing is stored before the first event, so that one always passes.
            if (*last == facts) {
                return false;
            }
            *last = facts;
            return true;
        });
}

Task<std::vector<db::Thought>> cardBacklinks(db::AppDatabase& database,
                                             std::shared_ptr<NoteLinkIndex> index,
                                             std::int64_t noteId, bool includeSensitive) {
    const std::optional<db::Thought> note = co_await noteById(database, noteId);
    if (!note) {
        co_return std::vector<db::Thought>{};
    }
    // The index holds exact link targets, so "12" and "120" are different notes.
    auto finding = database.run([index, keys = linkKeysOf(*note)](db::Session& session) {
        return index->sourcesLinkingTo(session, keys);
    });
    std::vector<std::int64_t> sources = co_await std::move(finding);
    // A note that links to itself is no backlink of its own.
    std::erase(sources, noteId);
    if (sources.empty()) {
        co_return std::vector<db::Thought>{};
    }
    std::string idArray;
    // Builds text such as "[12,120]" that is bound as one parameter, so the number of sources
    // changes neither the statement nor its count of parameters.
    for (const std::int64_t id : sources) {
        idArray += (idArray.empty() ? "[" : ",") + std::to_string(id);
    }
    idArray += "]";
    // The found ids lead (CROSS JOIN keeps that order), so each note is looked up by its id;
    // left to itself SQLite may walk an index over every live note instead.
    const std::string sql =
        "WITH found(fid) AS (SELECT value FROM json_each(?)) SELECT " + listRowColumnsSql() +
        " FROM found CROSS JOIN thoughts ON thoughts.id = found.fid WHERE deleted = 0 " +
        sensitiveListFilter(accessFor(includeSensitive)) + " ORDER BY updated_at DESC LIMIT " +
        std::to_string(kCardBacklinkLimit);
    auto reading = database.customSelect(sql, {std::move(idArray)});
    std::vector<db::ResultRow> rows = co_await std::move(reading);
    auto mapping = thoughtsFromListRows(database, std::move(rows));
    co_return co_await std::move(mapping);
}

Task<std::vector<db::Thought>> cardLinkedNotes(db::AppDatabase& database, std::int64_t noteId,
                                               bool includeSensitive) {
    const std::optional<db::Thought> note = co_await noteById(database, noteId);
    if (!note) {
        co_return std::vector<db::Thought>{};
    }
    std::vector<std::string> targets = noteLinkTargetsOf({note->body, note->bodyJson});
    // Bounds the query: each target adds at most two parameters, so with the note's own id there
    // are no more than 401.
    if (targets.size() > kCardLinkTargetLimit) {
        targets.resize(kCardLinkTargetLimit);
    }
    if (targets.empty()) {
        co_return std::vector<db::Thought>{};
    }
    // The values must follow the order of the question marks: the note's own id first, then the
    // numeric ids, then the sync ids.
    std::vector<db::SqlValue> args{noteId};
    std::string idList;
    for (const std::string& target : targets) {
        if (const auto id = decimalId(target)) {
            idList += idList.empty() ? "?" : ", ?";
            args.emplace_back(*id);
        }
    }
    std::string syncList;
    // Numeric targets are tried as sync ids too, since the text alone doesn't tell which is meant.
    // This list is never empty here, as there is at least one target.
    for (const std::string& target : targets) {
        syncList += syncList.empty() ? "?" : ", ?";
        args.emplace_back(target);
    }
    // Targets "12" and "ab" give "id IN (?) OR sync_id IN (?, ?)". Without numeric targets the id
    // part is dropped. The brackets added around this below keep the OR from bypassing the other
    // conditions.
    const std::string match =
        (idList.empty() ? "" : "id IN (" + idList + ") OR ") + "sync_id IN (" + syncList + ")";
    const std::string sql = "SELECT " + listRowColumnsSql() +
                            " FROM thoughts WHERE deleted = 0 AND id != ? AND (" + match + ") " +
                            sensitiveListFilter(accessFor(includeSensitive));
    auto reading = database.customSelect(sql, std::move(args));
    std::vector<db::ResultRow> rows = co_await std::move(reading);
    auto mapping = thoughtsFromListRows(database, std::move(rows));
    std::vector<db::Thought> notes = co_await std::move(mapping);
    // Ranks a note by the place of its id among the targets, else of its sync id. A note found by
    // neither text, such as 12 reached through "012", gets the end position and sorts last.
    const auto linkOrder = [&targets](const db::Thought& n) {
        auto at = std::find(targets.begin(), targets.end(), std::to_string(n.id));
        if (at == targets.end() && n.syncId) {
            at = std::find(targets.begin(), targets.end(), *n.syncId);
        }
        return at - targets.begin();
    };
    // The query sets no order, so link order is restored here; notes with equal rank stay as the
    // query returned them.
    std::stable_sort(notes.begin(), notes.end(), [&](const db::Thought& a, const db::Thought& b) {
        return linkOrder(a) < linkOrder(b);
    });
    co_return notes;
}

// Keeps the order of the notes, so the sorting done by the queries above carries through to the
// card.
std::vector<ConnectionEntry> connectionEntriesOf(const std::vector<db::Thought>& notes) {
    std::vector<ConnectionEntry> entries;
    entries.reserve(notes.size());
    for (const db::Thought& n : notes) {
        // The title's festive event: the card's glyph shows its mark while that event is on.
        entries.push_back({n.id, labelOf(n, festive::festiveEventForTitle)});
    }
    return entries;
}

}  // namespace kestrova::notes
