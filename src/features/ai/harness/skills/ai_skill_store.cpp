/*
 * Loads and saves one side's skills as a whole map, keyed by name. A save compares that map with
 * the table in one transaction: new names are inserted, changed ones updated, and visible rows
 * missing from the map are marked deleted. A caller must therefore load, change the result and
 * hand all of it back, not just the changed entry. What a chat may see or write is worked out from
 * its side and the sensitive-notes setting before the transaction starts. Both load and save first
 * try to move skills out of the old preference.
 */
#include "features/ai/harness/skills/ai_skill_store.h"
#include "core/json/json_reader.h"

#include <set>

#include "db/app_database.h"
#include "features/ai/harness/tools/ai_json_text.h"

namespace kestrova::ai {
namespace {

using db::SqlValue;

const std::string kLegacySkillsKey = "ai_skills_v1";

// Deleted rows are read into this too, so that a name used before is found and its row revived
// instead of a second one being inserted.
struct SkillRow {
    std::string syncId;
    std::string content;
    std::string filesJson;
    bool deleted = false;
    bool sensitive = false;
};

// saveRows builds three combinations: normal chat (false, true), sensitive chat with notes shown
// (true, false), and sensitive chat with notes hidden (false, false). The last can write nothing.
struct Rules {
    bool showsSensitive = false;
    bool normalSide = true;
    bool visible(const SkillRow& row) const { return showsSensitive || !row.sensitive; }
    // Seeing is wider than writing: a sensitive chat with notes shown sees a normal row but cannot
    // write it, since writing a normal row needs the normal side.
    bool writable(const SkillRow& row) const { return row.sensitive ? showsSensitive : normalSide; }
    bool mayWriteNew() const { return normalSide || showsSensitive; }
    // Meaningful only after mayWriteNew() has passed; a chat that may write nothing would also get
    // 1 here.
    std::int64_t newFlag() const { return normalSide ? 0 : 1; }
};

// Picks the message for a refused write and throws it out of the transaction callback. The order
// matters: a chat that can write nothing gets the general message first, then a clash with a
// hidden sensitive row gets a text that does not mention that row, and what remains is a normal
// row in a sensitive chat. The row may be null when the name is new.
[[noreturn]] void refuse(const Rules& rules, const std::string& name, const SkillRow* row) {
    if (!rules.mayWriteNew()) {
        throw SensitiveWriteRefused("Skills cannot be changed in this chat right now.");
    }
    if (row && !row->deleted && row->sensitive && !rules.visible(*row)) {
        throw SensitiveWriteRefused(
            "A skill with this name can't be saved here. Choose another "
            "name.");
    }
    throw SensitiveWriteRefused("\"" + name +
                                "\" is read-only in this chat. This chat is sensitive, and what "
                                "it learns must not reach chats that are not. Create a new skill "
                                "instead.");
}

bool saveInTransaction(db::Session& s, const Rules& rules, const AiStoredSkills& entries,
                       const std::string& device, std::int64_t now) {
    // Reads hidden and deleted rows as well, because a new name can clash with either.
    std::map<std::string, SkillRow> rows;
    for (const auto& r : s.select("SELECT sync_id, name, content, files_json, deleted, "
                                  "is_sensitive FROM ai_skills")) {
        // A null files_json is read as "{}", the same text encodeSkillFiles gives for no files, so
        // such a row does not look changed.
        rows[r.read<std::string>("name")] =
            SkillRow{r.read<std::string>("sync_id"), r.read<std::string>("content"),
                     r.readNullable<std::string>("files_json").value_or("{}"),
                     r.read<bool>("deleted"), r.read<std::int64_t>("is_sensitive") == 1};
    }
    bool wrote = false;
    for (const auto& [name, entry] : entries) {
        const std::string files = encodeSkillFiles(entry.files);
        const auto found = rows.find(name);
        if (found == rows.end()) {
            if (!rules.mayWriteNew()) {
                refuse(rules, name, nullptr);
            }
            s.runInsert(
                "INSERT INTO ai_skills (sync_id, name, content, files_json, is_sensitive, "
                "created_at, updated_at, deleted, version, last_writer_device_id) VALUES "
                "(?, ?, ?, ?, ?, ?, ?, 0, 1, ?)",
                {SqlValue(db::AppDatabase::generateUuid()), SqlValue(name), SqlValue(entry.content),
                 SqlValue(files), SqlValue(rules.newFlag()), SqlValue(now), SqlValue(now),
                 SqlValue(device)});
            wrote = true;
            continue;
        }
        const SkillRow& row = found->second;
        // This must come before the write checks. A sensitive chat hands back the normal rows it
        // loaded, and they pass here untouched; without this step, saving one sensitive skill
        // would be refused because of the normal ones beside it. It also keeps the version of
        // unchanged rows from rising.
        if (!row.deleted && rules.visible(row) && row.content == entry.content &&
            row.filesJson == files) {
            continue;
        }
        if (!row.deleted && (!rules.visible(row) || !rules.writable(row))) {
            refuse(rules, name, &row);
        }
        // A live row that got past the check above is writable, so this stops the revival of a
        // deleted row by a chat that may write nothing.
        if (!rules.mayWriteNew()) {
            refuse(rules, name, &row);
        }
        // A live row keeps its flag, while a revived one takes the flag of the side writing it: a
        // deleted sensitive skill created again in a normal chat is stored with 0.
        const std::int64_t flag = row.deleted ? rules.newFlag() : (row.sensitive ? 1 : 0);
        s.runUpdate(
            "UPDATE ai_skills SET content = ?, files_json = ?, is_sensitive = ?, deleted = "
            "0, updated_at = ?, version = version + 1, last_writer_device_id = ? WHERE "
            "sync_id = ?",
            {SqlValue(entry.content), SqlValue(files), SqlValue(flag), SqlValue(now),
             SqlValue(device), SqlValue(row.syncId)});
        wrote = true;
    }
    // Second pass, for deletions. Rows this chat cannot see are skipped, since their absence from
    // the map says nothing about them; otherwise a normal chat's save would delete the sensitive
    // skills.
    for (const auto& [name, row] : rows) {
        if (row.deleted || !rules.visible(row) || entries.contains(name)) {
            continue;
        }
        if (!rules.writable(row)) {
            refuse(rules, name, &row);
        }
        // The row stays in the table with its deleted flag set and its version raised, and a later
        // save under the same name reuses it.
        s.runUpdate(
            "UPDATE ai_skills SET deleted = 1, updated_at = ?, version = version + 1, "
            "last_writer_device_id = ? WHERE sync_id = ?",
            {SqlValue(now), SqlValue(device), SqlValue(row.syncId)});
        wrote = true;
    }
    // A save that changed nothing notifies no one, and the false result also keeps saveRows from
    // marking the table as changed.
    if (wrote) {
        s.notify({db::TableUpdate{"ai_skills"}});
    }
    return wrote;
}

// Accepts two shapes per skill, which may be mixed: {"a": "text"} and {"a": {"content": "text",
// "files": {"references/x.md": "more"}}}. Entries of another shape and files that are not strings
// are skipped; missing or unreadable text gives an empty map.
AiStoredSkills parseLegacy(const std::optional<std::string>& text) {
    AiStoredSkills out;
    if (!text || text->empty()) {
        return out;
    }
    const Json json = readJsonOrDiscarded<Json>(*text);
    if (json.is_discarded() || !json.is_object()) {
        return out;
    }
    for (const auto& item : json.items()) {
        const Json& value = item.value();
        if (value.is_string()) {
            out[item.key()] = AiStoredSkill{value.get<std::string>(), {}};
        } else if (value.is_object() && value.contains("content") && value["content"].is_string()) {
            AiStoredSkill skill{value["content"].get<std::string>(), {}};
            if (value.contains("files") && value["files"].is_object()) {
                for (const auto& file : value["files"].items()) {
                    if (file.value().is_string()) {
                        skill.files[file.key()] = file.value().get<std::string>();
                    }
                }
            }
            out[item.key()] = std::move(skill);
        }
    }
    return out;
}

}  // namespace

// saveInTransaction compares this text with the stored column, so equal files must give equal
// text. Changing the format would make unchanged skills look changed.
std::string encodeSkillFiles(const AiSkillFiles& files) {
    Json json = Json::object();
    for (const auto& [path, text] : files) {  // std::map: sorted keys
        json[path] = text;
    }
    return json.dump();
}

// Lenient on purpose of loading: empty, unreadable or non-object text gives no files, and values
// that are not strings are dropped, so a bad column costs a skill its files but does not fail the
// whole load.
AiSkillFiles decodeSkillFiles(const std::string& text) {
    AiSkillFiles files;
    if (text.empty()) {
        return files;
    }
    const Json json = readJsonOrDiscarded<Json>(text);
    if (json.is_discarded() || !json.is_object()) {
        return files;
    }
    for (const auto& item : json.items()) {
        if (item.value().is_string()) {
            files[item.key()] = item.value().get<std::string>();
        }
    }
    return files;
}

AiDatabaseSkillStore::AiDatabaseSkillStore(std::shared_ptr<db::AppDatabase> database,
                                           SensitiveSide side, AiStorePorts ports)
    : database_(std::move(database)), side_(side), ports_(withDefaults(std::move(ports))) {}

// Asks the port at each call instead of keeping the answer, so a changed setting counts from the
// next load or save.
bool AiDatabaseSkillStore::showsSensitive() const {
    return side_ == SensitiveSide::sensitive && ports_.sensitiveNotesShown();
}

Task<AiStoredSkills> AiDatabaseSkillStore::load() {
    co_await migrateLegacy();
    co_return co_await loadRows();
}

Task<void> AiDatabaseSkillStore::save(AiStoredSkills entries) {
    co_await migrateLegacy();
    auto pending1 = saveRows(std::move(entries));
    co_await std::move(pending1);
}

Task<AiStoredSkills> AiDatabaseSkillStore::loadRows() {
    std::string sql = "SELECT name, content, files_json FROM ai_skills WHERE deleted = 0 ";
    // The same rule as Rules::visible. The two must agree: a row that save sees but load leaves
    // out would be missing from the map and be marked deleted.
    if (!showsSensitive()) {
        sql += "AND is_sensitive = 0 ";
    }
    sql += "ORDER BY name";
    auto database = database_;
    auto pending = database->run([sql](db::Session& s) {
        AiStoredSkills out;
        for (const auto& row : s.select(sql)) {
            out[row.read<std::string>("name")] = AiStoredSkill{
                row.read<std::string>("content"),
                decodeSkillFiles(row.readNullable<std::string>("files_json").value_or(""))};
        }
        return out;
    });
    co_return co_await std::move(pending);
}

Task<void> AiDatabaseSkillStore::saveRows(AiStoredSkills entries) {
    // Device, time and rules are fixed before the transaction and copied into it, so the worker
    // does not touch the store's members.
    const std::string device = co_await ports_.deviceId();
    const std::int64_t now = ports_.nowMillis();
    const Rules rules{showsSensitive(), side_ == SensitiveSide::normal};
    auto database = database_;
    auto pending =
        database->transaction([rules, entries = std::move(entries), device, now](db::Session& s) {
            return saveInTransaction(s, rules, entries, device, now);
        });
    // The ports are used after the wait, so the store must outlive a running save.
    if (co_await std::move(pending)) {
        ports_.markTableChanged("ai_skills");
    }
}

Task<void> AiDatabaseSkillStore::migrateLegacy() {
    // Only a normal store moves the old skills, so they become normal rows.
    if (legacyDone_ || side_ != SensitiveSide::normal) {
        co_return;
    }
    // Set before the first wait, so that a load or save starting meanwhile does not begin a second
    // move. A failure resets it, and the next call tries again.
    legacyDone_ = true;
    try {
        AiStoredSkills legacy = parseLegacy(ports_.preferences.read(kLegacySkillsKey));
        if (!legacy.empty()) {
            AiStoredSkills current = co_await loadRows();
            // Rows already in the table win over the preference: old {a: 1, b: 2} with current {a:
            // 3} gives {a: 3, b: 2}. The current rows have to be in the map anyway, because
            // saveRows marks visible rows missing from it as deleted.
            for (auto& [name, entry] : current) {
                legacy[name] = std::move(entry);
            }
            auto pending2 = saveRows(std::move(legacy));
            co_await std::move(pending2);
        }
        // Reached only once the save has succeeded; an exception before this leaves the preference
        // in place for the next try.
        ports_.preferences.remove(kLegacySkillsKey);
    } catch (const std::exception& error) {
        legacyDone_ = false;
        // The error is logged and not passed on, so the load or save that triggered the move still
        // goes ahead.
        ports_.logDiagnostic(std::string("Could not move AI skills out of preferences: ") +
                             error.what());
    }
}

}  // namespace kestrova::ai
