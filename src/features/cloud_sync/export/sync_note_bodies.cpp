// The second half of an export made with `deferNoteBodies`: the body forms of one batch of note
// rows, read by sync id when the batch is about to be sealed.
#include <algorithm>
#include <map>

#include "db/app_database.h"
#include "features/cloud_sync/export/sync_export_service.h"

namespace kestrova::cloud_sync {
namespace {

// Keeps each statement well inside SQLite's limit on bound values.
constexpr std::size_t kIdsPerRead = 500;

struct NoteBody {
    std::int64_t updatedAtMicros = 0;
    std::int64_t version = 0;
    bool deleted = false;
    std::string body;
    std::optional<std::string> bodyJson;
    std::string bodyPlaintext;
};

}  // namespace

Task<NoteBodiesFilled> SyncExportService::fillNoteBodies(std::vector<SyncRow> rows) {
    std::vector<std::string> ids;
    for (const SyncRow& row : rows) {
        if (row.tableName == "thoughts" && row.data.contains("body")) {
            ids.push_back(row.rowId);
        }
    }
    NoteBodiesFilled filled;
    if (ids.empty()) {
        filled.rows = std::move(rows);
        co_return filled;
    }
    std::shared_ptr<db::AppDatabase> database = database_;
    auto reading = database->run([database, ids](db::Session& s) {
        const auto& notes = database->thoughts();
        std::multimap<std::string, NoteBody> bodies;
        for (std::size_t from = 0; from < ids.size(); from += kIdsPerRead) {
            const std::vector<std::string> part(ids.begin() + static_cast<std::ptrdiff_t>(from),
                                                ids.begin() + static_cast<std::ptrdiff_t>(std::min(
                                                                  ids.size(), from + kIdsPerRead)));
            for (auto& note : s.select(notes, {.where = notes.syncId.isIn(part)})) {
                bodies.emplace(*note.syncId,
                               NoteBody{note.updatedAt.epochMicros, note.version, note.deleted,
                                        std::move(note.body), std::move(note.bodyJson),
                                        std::move(note.bodyPlaintext)});
            }
        }
        return bodies;
    });
    std::multimap<std::string, NoteBody> bodies = co_await std::move(reading);
    filled.rows.reserve(rows.size());
    for (SyncRow& row : rows) {
        if (row.tableName != "thoughts" || !row.data.contains("body")) {
            filled.rows.push_back(std::move(row));
            continue;
        }
        // The listed time and version must still be the note's: a note edited since then goes
        // in a later pass with the time and version that belong to its new body.
        NoteBody* match = nullptr;
        for (auto [it, end] = bodies.equal_range(row.rowId); it != end; ++it) {
            if (it->second.updatedAtMicros == row.updatedAt.epochMicros &&
                it->second.version == row.version && it->second.deleted == row.deleted) {
                match = &it->second;
                break;
            }
        }
        if (match == nullptr) {
            if (!filled.earliestChanged || row.updatedAt.isBefore(*filled.earliestChanged)) {
                filled.earliestChanged = row.updatedAt;
            }
            continue;
        }
        row.data["body"] = std::move(match->body);
        row.data["bodyJson"] = match->bodyJson ? Json(std::move(*match->bodyJson)) : Json();
        row.data["bodyPlaintext"] = std::move(match->bodyPlaintext);
        filled.rows.push_back(std::move(row));
    }
    co_return filled;
}

}  // namespace kestrova::cloud_sync
