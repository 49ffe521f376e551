/*
 * Exports the rows changed since an optional cursor, first as plain rows and then encrypted. A
 * request goes through exportDelta to exportPlainDelta, which runs an ExportReader in a database
 * session, removes duplicate row keys, applies the writer rule and hands the result on for
 * encryption. The reader gathers all rows in one list and, on the way, remembers which folders,
 * chats and notes those rows refer to. Its last steps use these sets to add parents that did not
 * change themselves, so the order of the steps in read matters.
 */
#include "features/cloud_sync/export/sync_export_service.h"

#include <algorithm>
#include <map>
#include <optional>

#include "db/app_database.h"
#include "features/cloud_sync/export/sync_data_maps.h"
#include "features/cloud_sync/export/sync_raw_exports.h"
#include "services/encryption/sync_row_crypto.h"

namespace kestrova::cloud_sync {
namespace {

// Rejects null and empty ids but accepts blank ones; the attachment code trims before testing
// instead.
bool hasSyncId(const std::optional<std::string>& id) {
    return id && !id->empty();
}

// Blank text gives an empty string, which the callers take to mean that no id is set. " a b "
// becomes "a b": inner spaces stay.
std::string trim(const std::string& text) {
    const auto first = text.find_first_not_of(" \t\r\n");
    return first == std::string::npos
               ? std::string()
               : text.substr(first, text.find_last_not_of(" \t\r\n") - first + 1);
}

// Reads every table the request names on the database's worker and builds the plain rows.
class ExportReader {
  public:
    // Keeps references only, so the session, the tables and the request must outlive the reader.
    // Use one reader for one read, because its list and sets are filled once and the list is moved
    // out at the end.
    ExportReader(db::Session& session, const db::GeneratedTables& tables, const ExportRequest& r)
        : s_(session), t_(tables), r_(r) {}

    // Runs in a fixed order: lookup maps first, since the row builders turn local ids into sync
    // ids through them, then the listed tables, then the notes' children, and then the parents,
    // which depend on the ids collected by all the earlier steps.
    std::vector<SyncRow> read() {
        // A listing of every note (no cursor) also holds every insight: their sync ids come from
        // it. Any other listing looks up only the insights its notes name (`insightSyncIdOf`):
        // a scan of the table for the flag, which lies behind each body, read every note whole.
        const bool everyNote = includes("thoughts") && r_.deferNoteBodies && !r_.since;
        std::vector<db::Thought> notes;
        // This branch leaves everyInsightKnown_ false, because an insight named by one of these
        // notes may belong to another device and not be in the list. Such ids are looked up singly
        // later.
        if (everyNote && ownNotesSuffice()) {
            notes = ownNotesWithoutBodies();
        } else if (everyNote) {
            notes = notesWithoutBodies("", {});
            // Notes that are no insight, or have no sync id, are entered as null. A later lookup
            // then finds an answer and needs no query.
            for (const auto& note : notes) {
                insightSyncIds_[note.id] =
                    note.isInsight && hasSyncId(note.syncId) ? note.syncId : std::nullopt;
            }
            everyInsightKnown_ = true;
        }
        // Read whole and without the cursor, because a changed note or folder may point to a
        // folder that has not changed for a long time.
        if (includes("thoughts") || includes("rivers")) {
            for (auto& folder : selectAll(t_.rivers(), {})) {
                folders_[folder.id] = std::move(folder);
            }
        }
        // Messages need the full chat map even when the chats table itself was not asked for,
        // since each message row carries its chat's sync id.
        if (includes("ai_chats") || includes("ai_chat_messages")) {
            for (auto& chat : selectAll(t_.aiChats(), {})) {
                chats_[chat.conversationId] = std::move(chat);
            }
        }
        if (includes("ai_chats")) {
            for (const auto& chat : selectSince(t_.aiChats(), t_.aiChats().updatedAt)) {
                if (hasSyncId(chat.syncId)) {
                    out_.push_back(chatSyncRow(chat));
                    exportedChats_.insert(chat.conversationId);
                }
            }
        }
        if (includes("ai_chat_messages")) {
            for (const auto& message :
                 selectSince(t_.aiChatMessages(), t_.aiChatMessages().updatedAt)) {
                if (!hasSyncId(message.syncId)) {
                    continue;
                }
                // Recorded before the chat is checked; addParents makes the same check again
                // before it adds a chat.
                messageChats_.insert(message.conversationId);
                const auto chat = chats_.find(message.conversationId);
                // A message whose chat has no row or no sync id is left out, as its
                // conversationSyncId would have nothing to name.
                if (chat != chats_.end() && hasSyncId(chat->second.syncId)) {
                    out_.push_back(messageSyncRow(message, *chat->second.syncId));
                }
            }
        }
        if (includes("thoughts")) {
            if (!everyNote) {
                // The cursor is set whenever the first choice is taken: deferred bodies without a
                // cursor would have made everyNote true, and this block would be skipped.
                notes =
                    r_.deferNoteBodies
                        ? notesWithoutBodies(" WHERE updated_at >= ?",
                                             std::vector{db::toSqlValue(sinceSecond(*r_.since))})
                        : selectSince(t_.thoughts(), t_.thoughts().updatedAt);
            }
            for (auto& note : notes) {
                addNote(std::move(note));
            }
        }
        if (includes("rivers")) {
            for (const auto& folder : selectSince(t_.rivers(), t_.rivers().updatedAt)) {
                // Passing true records the folder's parent, so that addParents can send it along
                // if the cursor left it out.
                addFolder(folder, true);
            }
        }
        if (includes("thought_activities") || includes("media_assets")) {
            addNoteChildren();
        }
        // With neither a cursor nor a choice of tables, folders and chats were already listed
        // whole, so there is no parent left to add.
        if (r_.since || r_.tableNames) {
            addParents();
        }
        addRawAi();
        for (auto& row : exportSettingsAndRecapRows(
                 s_, r_.since, [this](const std::string& table) { return includes(table); })) {
            out_.push_back(std::move(row));
        }
        // Moves the list out, after which the reader must not be read again.
        return std::move(out_);
    }

  private:
    bool includes(const std::string& table) const {
        // No list of tables means every table; an empty list means none.
        return !r_.tableNames || r_.tableNames->contains(table);
    }

    template <typename Table>
    std::vector<typename Table::Row> selectAll(const Table& table, db::SelectOptions options) {
        return s_.select(table, options);
    }

    // Stored times are whole seconds: the second that holds `since` is included.
    static DateTime sinceSecond(const DateTime& since) {
        // Integer division rounds toward zero, so negative times need one second less to round
        // down. 1999 ms gives 1 s; -1500 ms gives -1 with remainder -500, hence -2 s; -2000 ms has
        // no remainder and stays -2 s.
        return DateTime::fromSeconds(
            since.epochMillis() / 1000 - (since.epochMillis() % 1000 < 0 ? 1 : 0), true);
    }

    template <typename Table, typename Column>
    std::vector<typename Table::Row> selectSince(const Table& table, const Column& updatedAt) {
        db::SelectOptions options;
        // Without a cursor the options stay empty and every row is selected. With one, the
        // comparison includes the cursor's own second, so a row written in that second may be sent
        // again but is not missed.
        if (r_.since) {
            options.where = updatedAt.greaterOrEqual(sinceSecond(*r_.since));
        }
        return s_.select(table, options);
    }

    // A first listing restricted to this device's writes needs only the notes it wrote and those
    // that share a sync id with one of them (the dedupe may let such a copy win): every other
    // note's row would be dropped by the writer rule. The folders of the other notes matter only
    // when folders are not listed whole, which they are without a cursor unless the tables are
    // chosen without them.
    bool ownNotesSuffice() const {
        // A blank device id makes applyWriterRule keep rows of every writer, so the shortcut would
        // lose notes in that case and is refused.
        return r_.restrictToLocalWriter && !trim(r_.localDeviceId).empty() && includes("rivers");
    }

    // The writer's index answers which notes are this device's without reading a row: every
    // column after the body's forms lies behind their overflow pages, so a scan of the table for
    // the writer reads every note's whole record. In table order, as the scan of every note is.
    std::vector<db::Thought> ownNotesWithoutBodies() {
        // The innermost select finds this device's notes, the middle one takes their sync ids, and
        // the outer one returns every note with such an id, including copies by other writers. The
        // characters 32, 9, 13 and 10 are space, tab, carriage return and line feed, the same set
        // trim removes, so both sides of the comparison are trimmed alike. Notes with a null sync
        // id never match, and addNote would skip them anyway.
        return notesWithoutBodies(
            " WHERE sync_id IN (SELECT sync_id FROM thoughts WHERE id IN (SELECT id FROM thoughts "
            "WHERE trim(last_writer_device_id, char(32, 9, 13, 10)) = ?)) ORDER BY id",
            {db::SqlValue(trim(r_.localDeviceId))});
    }

    // The sync id of the insight `id` names, when that note is an insight with one.
    std::optional<std::string> insightSyncIdOf(std::int64_t id) {
        // A stored null counts as an answer too, so an id that turned out not to be a usable
        // insight is not queried twice.
        if (const auto it = insightSyncIds_.find(id); it != insightSyncIds_.end()) {
            return it->second;
        }
        // Every note has been entered by now, so an id that is not in the map belongs to no note.
        if (everyInsightKnown_) {
            return std::nullopt;
        }
        std::optional<std::string> found;
        for (const auto& note : notesWithoutBodies(" WHERE id = ?", {db::SqlValue(id)})) {
            if (note.isInsight && hasSyncId(note.syncId)) {
                found = note.syncId;
            }
        }
        // Stored whether or not something was found; many notes may name the same insight.
        insightSyncIds_[id] = found;
        return found;
    }

    // Notes with every column but the body's three forms, which stay empty.
    std::vector<db::Thought> notesWithoutBodies(const std::string& where,
                                                const std::vector<db::SqlValue>& args) {
        // Replaces the body columns by constants under their own names, so the generated map
        // function still finds every column it expects. For columns id, body and body_json the
        // list reads: id, '' AS body, NULL AS body_json.
        std::string columns;
        for (const db::ColumnInfo* column : t_.thoughts().columns()) {
            const std::string name(column->name());
            columns += columns.empty() ? "" : ", ";
            columns += name == "body" || name == "body_plaintext" ? "'' AS " + name
                       : name == "body_json"                      ? "NULL AS " + name
                                                                  : name;
        }
        std::vector<db::Thought> notes;
        // The where text is appended as it stands, so it has to begin with a space, and values
        // belong in args as bound parameters, not in the text.
        for (const auto& row : s_.select("SELECT " + columns + " FROM thoughts" + where, args)) {
            notes.push_back(t_.thoughts().map(row));
        }
        return notes;
    }

    // Depends on folders_ having been filled. A note without a folder, a folder without a row and
    // a folder without a sync id all give null.
    std::optional<std::string> folderSyncId(std::optional<std::int64_t> id) const {
        if (!id) {
            return std::nullopt;
        }
        const auto it = folders_.find(*id);
        return it == folders_.end() ? std::nullopt : it->second.syncId;
    }

    // Used for listed notes and again by addParents for notes that travel with their children, so
    // both get the same checks and the same row.
    void addNote(db::Thought note) {
        if (!hasSyncId(note.syncId)) {
            return;
        }
        // Comes before the writer check, so the folder of a left-out note is remembered as well.
        if (note.riverId) {
            noteFolders_.insert(*note.riverId);
        }
        if (leftOutByWriter(note.lastWriterDeviceId)) {
            // The writer rule drops this row after the dedupe: only what the dedupe compares is
            // kept, not the data map (a fresh device would build every note body for nothing).
            out_.emplace_back("thoughts", *note.syncId, Json::object(), note.updatedAt.toUtc(),
                              note.deleted, note.version, note.lastWriterDeviceId);
            return;
        }
        const std::optional<std::string> insight =
            note.insightId ? insightSyncIdOf(*note.insightId) : std::nullopt;
        // Resolved in a statement of its own, because reading note.riverId in the same call that
        // moves the note could happen after the move.
        const auto folder = folderSyncId(note.riverId);
        out_.push_back(noteSyncRow(std::move(note), folder, insight));
    }

    // True when applyWriterRule will drop a row of this writer.
    bool leftOutByWriter(const std::optional<std::string>& writer) const {
        // Has to mirror applyWriterRule: no restriction or a blank device id leaves nothing out,
        // and a row without a writer is left out. If this test were wider than the rule, rows with
        // empty data would reach the result.
        if (!r_.restrictToLocalWriter) {
            return false;
        }
        const std::string device = trim(r_.localDeviceId);
        return !device.empty() && (!writer || trim(*writer) != device);
    }

    // The cursor listing passes true for recordParent. addParents passes false, which leaves
    // folderParents_ unchanged while it is being walked.
    void addFolder(const db::River& folder, bool recordParent) {
        if (!hasSyncId(folder.syncId)) {
            return;
        }
        std::optional<std::string> parent;
        // The contains test protects the at call below, which throws for an id that has no folder
        // row. The folder is then exported with a null parent.
        if (folder.parentRiverId && folders_.contains(*folder.parentRiverId)) {
            parent = folders_.at(*folder.parentRiverId).syncId;
            if (recordParent) {
                folderParents_.insert(*folder.parentRiverId);
            }
        }
        out_.push_back(folderSyncRow(folder, parent));
        // Lets addParents skip this folder, which may be wanted both by a note and by a child
        // folder.
        exportedFolders_.insert(folder.id);
    }

    // SQLite columns can hold a different type from row to row, so numbers and numeric text are
    // both accepted. A double loses its fraction (2.9 gives 2); null and other types give no
    // value, and the callers choose the default.
    static std::optional<std::int64_t> integerOf(const db::SqlValue& value) {
        if (std::holds_alternative<std::int64_t>(value)) {
            return std::get<std::int64_t>(value);
        }
        if (std::holds_alternative<double>(value)) {
            return static_cast<std::int64_t>(std::get<double>(value));
        }
        if (std::holds_alternative<std::string>(value)) {
            return parseDecimalInt(std::get<std::string>(value));
        }
        return std::nullopt;
    }

    // Takes text only: a number stored in a text column becomes null and is not converted.
    static Json textOrNull(const db::SqlValue& value) {
        return std::holds_alternative<std::string>(value) ? Json(std::get<std::string>(value))
                                                          : Json();
    }

    // Memory entries, skills and the companion record, kept with raw SQL (times in epoch
    // milliseconds). A table that is not there yet has nothing to export.
    void addRawAi() {
        for (const std::string table : {"ai_memory_entries", "ai_skills", "companion_friendship"}) {
            if (!includes(table)) {
                continue;
            }
            std::vector<db::ResultRow> rows;
            // The shared columns come first so that their positions are the same for all three
            // tables: 0 sync id, 1 update time, 2 deleted, 3 version, 4 writer, 5 creation time.
            // Each table's own columns start at 6, and the reads below go by these numbers, so a
            // change of order here must be made there too.
            const std::string common =
                "sync_id, updated_at, deleted, version, last_writer_device_id, created_at, ";
            const std::string columns =
                common + (table == "ai_skills" ? "name, content, files_json, is_sensitive, "
                                                 "sensitive_changed_at"
                          : table == "companion_friendship" ? "bat, cat, wild_cat_skin, "
                                                              "wild_cat_skin_at"
                                                            : "target, content");
            try {
                // These tables store milliseconds, so the cursor is compared as it is, without the
                // rounding to seconds that selectSince needs.
                if (r_.since) {
                    rows =
                        s_.select("SELECT " + columns + " FROM " + table + " WHERE updated_at >= ?",
                                  {r_.since->epochMillis()});
                } else {
                    rows = s_.select("SELECT " + columns + " FROM " + table);
                }
            } catch (const std::exception&) {
                continue;
            }
            for (const auto& r : rows) {
                const Json syncId = textOrNull(r.value(0));
                // A missing or unreadable time counts as 0, the epoch, so the row is still
                // exported; only a time that gives no DateTime skips it.
                const auto updated =
                    DateTime::tryFromMillis(integerOf(r.value(1)).value_or(0), true);
                if (!syncId.is_string() || syncId.get<std::string>().empty() || !updated) {
                    continue;
                }
                Json data;
                if (table == "ai_skills") {
                    // The flag is true for exactly 1, whereas deleted further down is true for any
                    // number but 0. A null sensitive_changed_at stays null, which keeps it
                    // distinct from a stored 0; the creation time has no such distinction and
                    // falls back to 0.
                    data = {
                        {"name", textOrNull(r.value(6))},
                        {"content", textOrNull(r.value(7))},
                        {"filesJson", textOrNull(r.value(8))},
                        {"isSensitive", integerOf(r.value(9)).value_or(0) == 1},
                        {"sensitiveChangedAt", std::holds_alternative<std::nullptr_t>(r.value(10))
                                                   ? Json()
                                                   : Json(integerOf(r.value(10)).value_or(0))},
                        {"createdAtEpoch", integerOf(r.value(5)).value_or(0)}};
                } else if (table == "companion_friendship") {
                    // The two counters fall back to 0 when they hold no number, while the skin and
                    // its time may stay null.
                    data = {
                        {"bat", integerOf(r.value(6)).value_or(0)},
                        {"cat", integerOf(r.value(7)).value_or(0)},
                        {"wildCatSkin", textOrNull(r.value(8))},
                        {"wildCatSkinAtEpoch", std::holds_alternative<std::nullptr_t>(r.value(9))
                                                   ? Json()
                                                   : Json(integerOf(r.value(9)).value_or(0))},
                        {"createdAtEpoch", integerOf(r.value(5)).value_or(0)}};
                } else {
                    data = {{"target", textOrNull(r.value(6))},
                            {"content", textOrNull(r.value(7))},
                            {"createdAtEpoch", integerOf(r.value(5)).value_or(0)}};
                }
                const Json writer = textOrNull(r.value(4));
                // The companion record is one per account whatever its local id.
                const std::string rowId = table == "companion_friendship"
                                              ? std::string(kSingletonRowId)
                                              : syncId.get<std::string>();
                // A missing version becomes 1, the lowest version dedupeByRowKey distinguishes.
                // Several local companion records all get the same row id here, so that function
                // later folds them into one.
                out_.emplace_back(
                    table, rowId, std::move(data), *updated, integerOf(r.value(2)).value_or(0) != 0,
                    integerOf(r.value(3)).value_or(1),
                    writer.is_string() ? std::optional(writer.get<std::string>()) : std::nullopt);
            }
        }
    }

    // Activities and attachments travel with their note's sync id; the note goes along when it did
    // not change.
    void addNoteChildren() {
        std::vector<db::ThoughtActivity> activities;
        std::vector<db::MediaAsset> assets;
        if (includes("thought_activities")) {
            activities = selectSince(t_.thoughtActivities(), t_.thoughtActivities().updatedAt);
        }
        if (includes("media_assets")) {
            assets = selectSince(t_.mediaAssets(), t_.mediaAssets().updatedAt);
        }
        // Leaves before the query over all notes below, which serves only to resolve the
        // children's note ids.
        if (assets.empty() && activities.empty()) {
            return;
        }
        // Covers every note and not just the listed ones, because a child can change while its
        // note does not.
        std::map<std::int64_t, std::optional<std::string>> noteSyncIds;
        for (const auto& r : s_.select("SELECT id, sync_id FROM thoughts")) {
            const db::SqlValue id = r.value(0);
            const db::SqlValue sync = r.value(1);
            noteSyncIds[std::get<std::int64_t>(id)] =
                std::holds_alternative<std::string>(sync)
                    ? std::optional(std::get<std::string>(sync))
                    : std::nullopt;
        }
        for (const auto& activity : activities) {
            const auto note = noteSyncIds.find(activity.thoughtId);
            // Both sync ids are needed: the activity's own as the row id and the note's as the
            // link. If either is missing, the activity stays behind.
            if (!hasSyncId(activity.syncId) || note == noteSyncIds.end() ||
                !hasSyncId(note->second)) {
                continue;
            }
            out_.push_back(activitySyncRow(activity, *note->second));
            // Despite its name, the set collects the notes of activities as well as those of
            // attachments.
            mediaNotes_.insert(activity.thoughtId);
        }
        for (const auto& asset : assets) {
            const auto note = noteSyncIds.find(asset.thoughtId);
            // Attachment ids and their note ids are trimmed before the test, so a blank one counts
            // as missing; activities test the stored ids as they are.
            const std::string trimmedId = trim(asset.syncId.value_or(""));
            if (trimmedId.empty() || note == noteSyncIds.end() ||
                trim(note->second.value_or("")).empty()) {
                continue;
            }
            out_.push_back(mediaSyncRow(asset, trim(*note->second)));
            mediaNotes_.insert(asset.thoughtId);
        }
    }

    // The folders of exported notes (and the parents of exported folders) and the chats of
    // exported messages travel along, whatever their own time, so no child arrives alone.
    void addParents() {
        // Handles notes before folders, because addNote can add to noteFolders_, and the folder of
        // a note that joins here must still be picked up by the loop below.
        if (!mediaNotes_.empty()) {
            std::set<std::string> exportedNotes;
            // Rows kept only for the dedupe count as exported too, so their notes are not added a
            // second time.
            for (const auto& row : out_) {
                if (row.tableName == "thoughts") {
                    exportedNotes.insert(row.rowId);
                }
            }
            std::vector<std::int64_t> ids(mediaNotes_.begin(), mediaNotes_.end());
            std::vector<db::Thought> notes;
            if (r_.deferNoteBodies) {
                // Builds one placeholder per id: three ids give "?, ?, ?". The list cannot be
                // empty, since mediaNotes_ was tested above.
                std::string marks;
                std::vector<db::SqlValue> args;
                for (const std::int64_t id : ids) {
                    marks += marks.empty() ? "?" : ", ?";
                    args.emplace_back(id);
                }
                notes = notesWithoutBodies(" WHERE id IN (" + marks + ")", args);
            } else {
                notes = s_.select(t_.thoughts(), {.where = t_.thoughts().id.isIn(ids)});
            }
            for (const auto& note : notes) {
                // Compares sync ids and not local ids, so a copy that shares its sync id with an
                // exported note is skipped as well.
                if (hasSyncId(note.syncId) && !exportedNotes.contains(*note.syncId)) {
                    addNote(note);
                }
            }
        }
        // A folder can be in both sets; addFolder marks it as exported in the first pass, so the
        // second one skips it.
        for (const std::set<std::int64_t>* wanted : {&noteFolders_, &folderParents_}) {
            for (const std::int64_t id : *wanted) {
                const auto it = folders_.find(id);
                if (it != folders_.end() && !exportedFolders_.contains(id)) {
                    addFolder(it->second, false);
                }
            }
        }
        // Chats that the cursor already listed are in exportedChats_ and are not repeated.
        for (const std::string& conversation : messageChats_) {
            const auto it = chats_.find(conversation);
            if (it != chats_.end() && !exportedChats_.contains(conversation) &&
                hasSyncId(it->second.syncId)) {
                out_.push_back(chatSyncRow(it->second));
                exportedChats_.insert(conversation);
            }
        }
    }

    db::Session& s_;
    const db::GeneratedTables& t_;
    const ExportRequest& r_;
    // Collects the rows of all steps in the order they were added. Row keys may repeat until
    // dedupeByRowKey has run.
    std::vector<SyncRow> out_;
    // Maps a note's local id to its insight sync id; null means the id was checked and names no
    // usable insight, while a missing entry means it was not checked yet, unless
    // everyInsightKnown_ is set.
    std::map<std::int64_t, std::optional<std::string>> insightSyncIds_;
    bool everyInsightKnown_ = false;
    // Keyed by local folder id and filled with the whole table when notes or folders are exported.
    std::map<std::int64_t, db::River> folders_;
    std::map<std::string, db::AiChat> chats_;
    std::set<std::string> exportedChats_, messageChats_;
    // These hold local ids, which have meaning only in this database; they steer the choice of
    // parents and are never exported.
    std::set<std::int64_t> exportedFolders_, noteFolders_, folderParents_, mediaNotes_;
};

}  // namespace

// Keeps one row per table and row id. The higher version wins, then the later update time, and on
// a full tie the row seen first. The winner takes the place of the first row with that key, so the
// order of first appearance is kept.
std::vector<SyncRow> dedupeByRowKey(std::vector<SyncRow> rows) {
    if (rows.size() < 2) {
        return rows;
    }
    std::vector<SyncRow> kept;
    std::map<std::string, std::size_t> position;
    for (SyncRow& row : rows) {
        const std::string key = rowKey(row.tableName, row.rowId);
        const auto it = position.find(key);
        if (it == position.end()) {
            // Stores an index and not a pointer, because kept may move its rows to new memory as
            // it grows. The index must be taken before the push.
            position.emplace(key, kept.size());
            kept.push_back(std::move(row));
            continue;
        }
        SyncRow& current = kept[it->second];
        // Versions below 1 count as 1, so a row with version 0 and one with version 1 are equal
        // and the update time decides between them.
        const auto version = [](const SyncRow& r) { return std::max<std::int64_t>(r.version, 1); };
        if (version(row) > version(current) ||
            (version(row) == version(current) && row.updatedAt.isAfter(current.updatedAt))) {
            current = std::move(row);
        }
    }
    return kept;
}

// Restricted, it keeps only rows this device wrote last; unrestricted, it drops only rows of the
// welcome notes' writer.
std::vector<SyncRow> applyWriterRule(std::vector<SyncRow> rows, const std::string& localDeviceId,
                                     bool restrictToLocalWriter) {
    if (restrictToLocalWriter && !rows.empty()) {
        const std::string device = trim(localDeviceId);
        // Without a device id there is nothing to compare with, so all rows are returned
        // unfiltered instead of all being dropped.
        if (device.empty()) {
            return rows;
        }
        // Both ids are trimmed, so stray blanks around a stored id do not hide a device's own row.
        // A row without a writer is dropped, as it cannot be shown to be this device's.
        std::erase_if(rows, [&](const SyncRow& row) {
            return !row.lastWriterDeviceId || trim(*row.lastWriterDeviceId) != device;
        });
        return rows;
    }
    // An exact comparison with a filled optional, so rows without a writer stay.
    std::erase_if(rows, [](const SyncRow& row) {
        return row.lastWriterDeviceId == std::optional<std::string>(kWelcomeNotesWriter);
    });
    return rows;
}

Task<std::vector<SyncRow>> SyncExportService::exportPlainDelta(ExportRequest request) {
    if (request.since) {
        request.since = request.since->toUtc();
    }
    // The task captures its own reference to the database and a copy of the request. The copy is
    // needed because the request is used again after the read, and the reader refers to the
    // captured one while it runs.
    std::shared_ptr<db::AppDatabase> database = database_;
    auto reading = database->run([database, request](db::Session& session) {
        return ExportReader(session, *database, request).read();
    });
    std::vector<SyncRow> rows = co_await std::move(reading);
    // The duplicates must go first. Suppose this device wrote version 3 of a row and another
    // device version 5: the dedupe keeps 5 and the writer rule then drops it. In the opposite
    // order the outdated version 3 would be exported.
    co_return applyWriterRule(dedupeByRowKey(std::move(rows)), request.localDeviceId,
                              request.restrictToLocalWriter);
}

// Encrypts what exportPlainDelta returns, so both calls select the same rows. The key is taken by
// value and moved on to the encryption step.
Task<std::vector<EncryptedSyncRow>> SyncExportService::exportDelta(
    std::vector<std::uint8_t> encryptionKey, ExportRequest request) {
    auto plain = exportPlainDelta(std::move(request));
    std::vector<SyncRow> rows = co_await std::move(plain);
    auto sealing = services::encryptSyncRowsInWorker(std::move(encryptionKey), std::move(rows));
    auto sealed = co_await std::move(sealing);
    // The explicit move is needed because a member of a local object is not moved automatically on
    // return; without it all the encrypted rows would be copied.
    co_return std::move(sealed.rows);
}

}  // namespace kestrova::cloud_sync
