/*
 * Answers backlink lookups from two in-memory maps that mirror each other, bringing them up to
 * date just before each answer. A lookup goes through ensureCurrent, which either scans the whole
 * table (rebuild) or passes the ids collected in the temporary table to reread. Both run the
 * stored text through noteLinkTargetsOf and hand the result to setTargets, which keeps the two
 * maps in step. The private methods take no lock themselves and rely on the one sourcesLinkingTo
 * holds.
 */
#include "notes/providers/note_link_index.h"

#include <algorithm>

#include "db/query/session.h"
#include "notes/logic/note_links.h"

namespace kestrova::notes {

namespace {

constexpr const char* kChangesTable = "temp.note_link_changes";

// A note can only link through a wiki link with a bar or an internal note address.
constexpr const char* kLinkingRows =
    "SELECT id, body, body_json FROM thoughts WHERE COALESCE(deleted, 0) = 0 AND ("
    "instr(body, ']]') > 0 OR instr(body, 'kestrova://thought/') > 0 OR "
    "instr(body_json, 'kestrova://thought/') > 0)";

// An update records the old and the new id, so a renumbered note loses its former entry and gains
// one under its new id. The primary key keeps one row per note however often it is saved between
// lookups.
const char* const kTempObjects =
    "CREATE TEMP TABLE IF NOT EXISTS note_link_changes(id INTEGER PRIMARY KEY);"
    "CREATE TEMP TRIGGER IF NOT EXISTS note_link_changes_ai AFTER INSERT ON thoughts BEGIN "
    "INSERT OR IGNORE INTO note_link_changes(id) VALUES (new.id); END;"
    "CREATE TEMP TRIGGER IF NOT EXISTS note_link_changes_au "
    "AFTER UPDATE OF id, body, body_json, deleted ON thoughts BEGIN "
    "INSERT OR IGNORE INTO note_link_changes(id) VALUES (old.id);"
    "INSERT OR IGNORE INTO note_link_changes(id) VALUES (new.id); END;"
    "CREATE TEMP TRIGGER IF NOT EXISTS note_link_changes_ad AFTER DELETE ON thoughts BEGIN "
    "INSERT OR IGNORE INTO note_link_changes(id) VALUES (old.id); END;";

std::optional<std::string> textOf(const db::ResultRow& row, std::string_view label) {
    const db::SqlValue& v = row[label];
    if (const auto* s = std::get_if<std::string>(&v)) {
        return *s;
    }
    return std::nullopt;
}

// Looks for the trigger kTempObjects creates last, so finding it means the table and the other
// triggers came before it.
bool tempObjectsExist(db::Session& session) {
    return !session
                .select(
                    "SELECT 1 FROM sqlite_temp_master WHERE type = 'trigger' AND "
                    "name = 'note_link_changes_ad'")
                .empty();
}

}  // namespace

std::vector<std::int64_t> NoteLinkIndex::sourcesLinkingTo(db::Session& session,
                                                          const std::vector<std::string>& keys) {
    const std::lock_guard lock(mutex_);
    ensureCurrent(session);
    std::unordered_set<std::int64_t> found;
    for (const std::string& key : keys) {
        if (const auto it = sourcesByTarget_.find(key); it != sourcesByTarget_.end()) {
            // A note can link to the same target by id and by sync id and so sit under two keys;
            // the set returns it once.
            found.insert(it->second.begin(), it->second.end());
        }
    }
    return {found.begin(), found.end()};
}

void NoteLinkIndex::ensureCurrent(db::Session& session) {
    if (!built_ || !tempObjectsExist(session)) {
        rebuild(session);
        return;
    }
    std::vector<std::int64_t> changed;
    for (const db::ResultRow& row :
         session.select(std::string("SELECT id FROM ") + kChangesTable)) {
        changed.push_back(row.read<std::int64_t>("id"));
    }
    if (changed.empty()) {
        return;
    }
    session.execute(std::string("DELETE FROM ") + kChangesTable);
    reread(session, changed);
}

void NoteLinkIndex::rebuild(db::Session& session) {
    // The triggers first: a write between the scan and their creation would be missed.
    session.execute(kTempObjects);
    // Changes recorded so far are covered by the full scan below.
    session.execute(std::string("DELETE FROM ") + kChangesTable);
    sourcesByTarget_.clear();
    targetsBySource_.clear();
    session.selectEach(kLinkingRows, {}, [this](const db::ResultRow& row) {
        setTargets(row.read<std::int64_t>("id"),
                   noteLinkTargetsOf({textOf(row, "body"), textOf(row, "body_json")}));
    });
    built_ = true;
    ++rebuilds_;
}

void NoteLinkIndex::reread(db::Session& session, const std::vector<std::int64_t>& ids) {
    for (const std::int64_t id : ids) {
        // The query below returns no row for a note that was deleted or lost its last link, so old
        // targets are dropped up front or they would stay.
        setTargets(id, {});
    }
    // Bounds the parameters bound per statement: 1200 ids run as 500, 500 and 200.
    constexpr std::size_t kChunk = 500;
    for (std::size_t i = 0; i < ids.size(); i += kChunk) {
        std::string sql(kLinkingRows);
        // The OR group in kLinkingRows is closed in parentheses, so this condition narrows all of
        // its branches.
        sql += " AND id IN (";
        std::vector<db::SqlValue> args;
        for (std::size_t j = i; j < std::min(ids.size(), i + kChunk); ++j) {
            sql += args.empty() ? "?" : ", ?";
            args.emplace_back(ids[j]);
        }
        sql += ")";
        session.selectEach(sql, args, [this](const db::ResultRow& row) {
            setTargets(row.read<std::int64_t>("id"),
                       noteLinkTargetsOf({textOf(row, "body"), textOf(row, "body_json")}));
        });
    }
}

// Replaces all targets of one source; an empty list just removes it from both maps. A target
// repeated in the list is harmless, as the sets ignore the second insert and erase.
void NoteLinkIndex::setTargets(std::int64_t source, std::vector<std::string> targets) {
    if (const auto it = targetsBySource_.find(source); it != targetsBySource_.end()) {
        for (const std::string& old : it->second) {
            if (const auto s = sourcesByTarget_.find(old); s != sourcesByTarget_.end()) {
                s->second.erase(source);
                if (s->second.empty()) {
                    sourcesByTarget_.erase(s);
                }
            }
        }
        targetsBySource_.erase(it);
    }
    if (targets.empty()) {
        return;
    }
    for (const std::string& t : targets) {
        sourcesByTarget_[t].insert(source);
    }
    targetsBySource_.emplace(source, std::move(targets));
}

}  // namespace kestrova::notes
