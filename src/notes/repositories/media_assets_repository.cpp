/*
 * Manages attachment rows and works out which attachments note bodies still refer to. Deleting
 * only sets a flag, so the lookups and updates filter on deleted being false. Reference detection
 * has two entries, one for body JSON and one for markdown; both pass links through
 * `assetIdOfLink`, so the same link yields the same id in either form.
 * `unreferencedAssetsForThought` collects those ids over the live notes and subtracts them from
 * one note's rows. The browser entries are built in one read and filtered for sensitivity
 * afterwards by a separate function.
 */
#include "notes/repositories/media_assets_repository.h"

#include <glib.h>

#include <map>
#include <memory>
#include <unordered_map>

#include "core/json/json_reader.h"
#include "core/text/regex.h"
#include "core/text/whitespace.h"
#include "db/tables/sync_metadata.h"

namespace kestrova::notes {

namespace {

// Gives the decoded id of a media link that starts the text, or nullopt. The id ends at a query, a
// fragment, white space or a closing parenthesis, so a link ending in `a%20b?w=10` gives `a b`.
// The scheme matches in any letter case, while the id keeps its own.
std::optional<std::string> assetIdOfLink(std::string_view text) {
    static const text::Regex link(R"(^kestrova-media://asset/+([^?#\s)]*))",
                                  {.caseInsensitive = true});
    const auto m = link.search(text);
    if (!m) {
        return std::nullopt;
    }
    const std::string raw(text::trim(m->group(1)));
    // The pattern also accepts a link with nothing after the slashes, so an empty id has to be
    // turned away here.
    if (raw.empty()) {
        return std::nullopt;
    }
    // GLib allocates the result, so it is released with g_free. It returns null for a malformed
    // escape such as `%zz`; the raw text then serves as the id, so the reference is not lost.
    std::unique_ptr<char, decltype(&g_free)> decoded(g_uri_unescape_string(raw.c_str(), nullptr),
                                                     &g_free);
    return decoded ? std::string(decoded.get()) : raw;
}

// Visits the whole tree, since a link can sit at any depth. Numbers, booleans and nulls add
// nothing, and the set absorbs an id that turns up twice.
void walk(const db::Json& value, std::set<std::string>& out) {
    if (value.is_string()) {
        if (auto id = assetIdOfLink(value.get_ref<const std::string&>())) {
            out.insert(*id);
        }
    } else if (value.is_array()) {
        for (const auto& element : value) {
            walk(element, out);
        }
    } else if (value.is_object()) {
        // The value under this key is a bare id, so it is trimmed but not percent-decoded. The
        // loop below visits the same string again, which adds something only if it is a link.
        if (value.contains("assetId") && value["assetId"].is_string()) {
            const std::string id(text::trim(value["assetId"].get_ref<const std::string&>()));
            if (!id.empty()) {
                out.insert(id);
            }
        }
        for (const auto& [key, element] : value.items()) {
            walk(element, out);
        }
    }
}

}  // namespace

// A missing, blank or unparsable body gives an empty set, so callers can pass the stored column as
// it is.
std::set<std::string> assetIdsInBodyJson(const std::optional<std::string>& bodyJson) {
    std::set<std::string> ids;
    if (!bodyJson || text::trim(*bodyJson).empty()) {
        return ids;
    }
    const db::Json decoded = readJsonOrDiscarded<db::Json>(text::trim(*bodyJson));
    if (!decoded.is_discarded()) {
        walk(decoded, ids);
    }
    return ids;
}

std::set<std::string> assetIdsInMarkdown(std::string_view markdown) {
    // Finds links anywhere in the text and also stops at a closing bracket or quote, so the markup
    // around a link does not end up in the id. Each match begins with the scheme, as the anchored
    // pattern in `assetIdOfLink` requires.
    static const text::Regex link(R"(kestrova-media://asset/+[^?#\s)\]"]+)",
                                  {.caseInsensitive = true});
    std::set<std::string> ids;
    for (const auto& m : link.findAll(markdown)) {
        if (auto id = assetIdOfLink(m.group(0))) {
            ids.insert(*id);
        }
    }
    return ids;
}

Task<std::optional<db::MediaAsset>> MediaAssetsRepository::getByAssetId(std::string assetId) {
    // The id is moved into the lambda, so the query does not depend on this function's parameter
    // still being alive when it runs.
    return db_.run([this, assetId = std::move(assetId)](db::Session& s) {
        const auto& m = db_.mediaAssets();
        return s.selectSingleOrNull(
            m, {.where = m.assetId.equals(assetId) && m.deleted.equals(false)});
    });
}

Task<std::vector<db::MediaAsset>> MediaAssetsRepository::listForThought(std::int64_t thoughtId) {
    return db_.run([this, thoughtId](db::Session& s) {
        const auto& m = db_.mediaAssets();
        return s.select(m, {.where = m.thoughtId.equals(thoughtId) && m.deleted.equals(false)});
    });
}

Task<db::MediaAsset> MediaAssetsRepository::createAsset(NewMediaAsset a) {
    const DateTime now = clock_();
    return db_.transaction([this, a = std::move(a), now](db::Session& s) {
        const std::string device = db::deviceId(s, db_);
        db::MediaAssetsCompanion row;
        row.mediaType = a.mediaType;
        // A blank name leaves the column unset instead of storing white space; any other name is
        // stored trimmed.
        if (a.displayName && !text::trim(*a.displayName).empty()) {
            row.displayName = std::string(text::trim(*a.displayName));
        }
        row.status = std::string("pending_upload");
        row.localPath = a.localPath;
        row.sha256 = a.sha256;
        row.byteSize = a.byteSize;
        row.mimeType = a.mimeType;
        row.fileExtension = a.fileExtension;
        row.intrinsicWidth = a.intrinsicWidth;
        row.intrinsicHeight = a.intrinsicHeight;
        row.createdByDeviceId = device;
        row.lastWriterDeviceId = device;
        row.createdAt = now;
        row.updatedAt = now;
        // The sync id is the asset id itself, so both columns name the row alike.
        row.syncId = a.assetId;
        const auto& m = db_.mediaAssets();
        const std::int64_t id =
            s.insert(m, db::MediaAssetsCompanion::insert(a.assetId, a.thoughtId, row));
        // Read back after the insert, so the caller gets the row as stored, including the
        // generated id and any values the table filled in.
        return s.selectSingle(m, {.where = m.id.equals(id)});
    });
}

Task<std::int64_t> MediaAssetsRepository::deleteAsset(std::string assetId) {
    const DateTime now = clock_();
    // The return type is spelled out because `return 0` alone would make it int, in conflict with
    // the count from the update.
    return db_.transaction(
        [this, assetId = std::move(assetId), now](db::Session& s) -> std::int64_t {
            const auto& m = db_.mediaAssets();
            // The same condition serves the read and the update, so the version written belongs to
            // the row that was read. Deleting a second time finds no live row and gives 0.
            const auto live = m.assetId.equals(assetId) && m.deleted.equals(false);
            const auto row = s.selectSingleOrNull(m, {.where = live});
            if (!row) {
                return 0;
            }
            db::ColumnMap c;
            c.add("status", std::string("missing"));
            c.add("local_path", nullptr);
            c.add("unavailable_reason", nullptr);
            c.add("updated_at", db::toSqlValue(now));
            c.add("deleted", db::toSqlValue(true));
            c.add("version", row->version + 1);
            c.add("last_writer_device_id", db::deviceId(s, db_));
            return s.update(m, c, live);
        });
}

// Keeps the row live and leaves updated_at, version and writer as they were, unlike a delete or a
// rename. The asset therefore also keeps its place in the browser, which sorts by updated_at. One
// update needs no earlier read, so there is no explicit transaction.
Task<std::int64_t> MediaAssetsRepository::markAssetMissing(std::string assetId) {
    return db_.run([this, assetId = std::move(assetId)](db::Session& s) {
        const auto& m = db_.mediaAssets();
        db::ColumnMap c;
        c.add("status", std::string("missing"));
        c.add("local_path", nullptr);
        c.add("unavailable_reason", nullptr);
        return s.update(m, c, m.assetId.equals(assetId) && m.deleted.equals(false));
    });
}

Task<std::int64_t> MediaAssetsRepository::renameAsset(std::string assetId, std::string newName) {
    const DateTime now = clock_();
    return db_.transaction([this, assetId = std::move(assetId), newName = std::move(newName),
                            now](db::Session& s) -> std::int64_t {
        const auto& m = db_.mediaAssets();
        const auto live = m.assetId.equals(assetId) && m.deleted.equals(false);
        const auto row = s.selectSingleOrNull(m, {.where = live});
        const std::string name(text::trim(newName));
        // Returning before the write keeps a blank or unchanged name from raising the version. The
        // comparison uses the trimmed name, so ` plan ` equals a stored `plan`; an asset without a
        // name differs from any text and gets its first one.
        if (!row || name.empty() || row->displayName == name) {
            return 0;
        }
        db::ColumnMap c;
        c.add("display_name", name);
        c.add("updated_at", db::toSqlValue(now));
        c.add("version", row->version + 1);
        c.add("last_writer_device_id", db::deviceId(s, db_));
        return s.update(m, c, live);
    });
}

Task<std::vector<db::MediaAsset>> MediaAssetsRepository::unreferencedAssetsForThought(
    std::set<std::string> currentAssetIds, std::int64_t thoughtId) {
    return db_.run([this, currentAssetIds = std::move(currentAssetIds), thoughtId](db::Session& s) {
        const auto& m = db_.mediaAssets();
        auto rows =
            s.select(m, {.where = m.thoughtId.equals(thoughtId) && m.deleted.equals(false)});
        // With no attachments there is nothing to report, which saves loading the drafts and every
        // live note.
        if (rows.empty()) {
            return rows;
        }
        // Starts from what the editor holds and grows with the ids of other notes. If the note
        // owns a1, a2 and a3, the editor shows a1 and another note links a2, only a3 is returned.
        std::set<std::string> referenced = currentAssetIds;
        std::map<std::int64_t, std::optional<std::string>> draftJson;
        for (const auto& d : s.select(db_.thoughtDrafts())) {
            draftJson[d.thoughtId] = d.draftBodyJson;
        }
        auto addAll = [&](const std::set<std::string>& ids) {
            referenced.insert(ids.begin(), ids.end());
        };
        const auto& t = db_.thoughts();
        for (const db::Thought& note : s.select(t, {.where = t.deleted.equals(false)})) {
            // The note's own stored body is left out because it can still hold a link the editor
            // has just removed, and that would keep the attachment referenced. `currentAssetIds`
            // speaks for this note instead.
            if (note.id == thoughtId) {
                continue;
            }
            const auto draft = draftJson.find(note.id);
            if (draft != draftJson.end() && draft->second && !text::trim(*draft->second).empty()) {
                addAll(assetIdsInBodyJson(draft->second));
            }
            // The stored body still counts while a draft exists: the draft may never be saved.
            addAll(assetIdsInBodyJson(note.bodyJson));
            addAll(assetIdsInMarkdown(note.body));
        }
        std::erase_if(rows,
                      [&](const db::MediaAsset& a) { return referenced.contains(a.assetId); });
        return rows;
    });
}

// Gives the files of live notes that are unfiled or in a live folder, newest change first. The
// shared condition compares t.deleted with 0, which is not true for the nulls of an outer join, so
// a file whose note row is gone drops out as well.
Task<std::vector<MediaBrowserAssetEntry>> MediaAssetsRepository::browserEntries() {
    return db_.run([this](db::Session& s) {
        // One query per kind, each note and folder read once: a large library used to take
        // three queries per file.
        static constexpr std::string_view kLiveFiles =
            " FROM media_assets m "
            "LEFT OUTER JOIN thoughts t ON t.id = m.thought_id "
            "LEFT OUTER JOIN rivers r ON r.id = t.river_id "
            "WHERE m.deleted = 0 AND t.deleted = 0 AND (t.river_id IS NULL OR r.deleted = 0)";
        const auto& t = db_.thoughts();
        const auto& r = db_.rivers();
        std::unordered_map<std::int64_t, db::Thought> thoughts;
        // Built on the same condition as the file query, so each listed file finds its note in the
        // map. A note with ten files is still read once.
        s.selectEach(
            "SELECT * FROM thoughts WHERE id IN (SELECT t.id" + std::string(kLiveFiles) + ")", {},
            [&](const db::ResultRow& row) {
                db::Thought note = t.map(row);
                thoughts.emplace(note.id, std::move(note));
            });
        std::unordered_map<std::int64_t, db::River> rivers;
        s.selectEach(
            "SELECT * FROM rivers WHERE id IN (SELECT r.id" + std::string(kLiveFiles) + ")", {},
            [&](const db::ResultRow& row) {
                db::River river = r.map(row);
                rivers.emplace(river.id, std::move(river));
            });
        const auto& m = db_.mediaAssets();
        std::vector<MediaBrowserAssetEntry> out;
        // Runs last because its callback looks up both maps. Selecting only `m.*` keeps the joined
        // tables' id and deleted columns from mixing with those of the file.
        s.selectEach("SELECT m.*" + std::string(kLiveFiles) + " ORDER BY m.updated_at DESC", {},
                     [&](const db::ResultRow& row) {
                         MediaBrowserAssetEntry e{m.map(row), {}, {}};
                         if (const auto note = thoughts.find(e.asset.thoughtId);
                             note != thoughts.end()) {
                             // Copied rather than moved, since the next file may belong to the
                             // same note.
                             e.thought = note->second;
                             if (note->second.riverId) {
                                 if (const auto river = rivers.find(*note->second.riverId);
                                     river != rivers.end()) {
                                     e.river = river->second;
                                 }
                             }
                         }
                         out.push_back(std::move(e));
                     });
        return out;
    });
}

std::vector<MediaBrowserAssetEntry> visibleBrowserEntries(
    std::vector<MediaBrowserAssetEntry> entries, const sensitive::SensitiveAccess& access,
    const sensitive::SensitiveScope& scope) {
    if (!access.isHidden()) {
        return entries;
    }
    // The note and the folder are tested separately, so one sensitive side is enough to drop the
    // entry. An entry with neither stays, and the remaining ones keep their order.
    std::erase_if(entries, [&](const MediaBrowserAssetEntry& e) {
        return (e.thought && scope.hidesThought(*e.thought)) ||
               (e.river && (e.river->isSensitive || scope.riverIds.contains(e.river->id)));
    });
    return entries;
}

}  // namespace kestrova::notes
