#include "features/settings_screen/data_hub/services/notes_export_service.h"

#include <map>
#include <vector>

#include "core/async/worker_pool.h"
#include "core/platform/atomic_file.h"
#include "core/text/case.h"
#include "db/query/row_cursor.h"
#include "db/tables/thought_visibility.h"
#include "features/settings_screen/data_hub/services/export_markdown.h"
#include "features/settings_screen/data_hub/services/export_names.h"

namespace kestrova::settings_data {
namespace {

struct ExportRows {
    std::vector<db::River> folders;  // query order
    std::vector<db::Thought> notes;  // query order
};

std::string joinedFolderPath(const std::string& path) {
    std::string out;
    std::size_t start = 0;
    while (true) {
        const std::size_t slash = path.find('/', start);
        std::string segment = sanitizeExportName(path.substr(start, slash - start));
        out += (out.empty() ? "" : "/") + (segment.empty() ? std::string("Folder") : segment);
        if (slash == std::string::npos) {
            return out;
        }
        start = slash + 1;
    }
}

// A folder of the archive: its joined path and the names taken in it, worked out once for all
// of its notes.
struct ArchiveFolder {
    std::string path;
    ExportNameSet* names = nullptr;
};

ArchiveFolder archiveFolder(std::map<std::string, ExportNameSet>& used,
                            const std::string& folderPath) {
    ArchiveFolder folder;
    folder.path = joinedFolderPath(folderPath);
    // Folders that differ only by case share one folder once unpacked on such a disk.
    folder.names = &used[text::foldCase(folder.path)];
    return folder;
}

void addNoteToArchive(ExportArchive& archive, const ArchiveFolder& folder,
                      const std::string& folderLabel, const db::Thought& note,
                      const ExportOptions& options) {
    const std::string base = noteExportBaseName(
        {.id = note.id, .title = note.title, .preview = note.preview, .syncId = note.syncId},
        options.includeNameIds);
    const std::string unique = folder.names->claim(base);
    archive.add(folder.path + "/" + unique + ".md",
                noteExportMarkdown(note, folderLabel, options.includeMetadata));
}

// The columns the archive uses, in the order readExportNote reads them.
constexpr const char* kExportColumns =
    "t.id, t.title, t.preview, t.sync_id, t.river_id, t.body, t.body_json, t.body_format, "
    "t.status, t.due_date, t.start_date, t.end_date, t.completed_at, t.reminder_at, "
    "t.reminder_context, t.created_at, t.updated_at, t.archived, t.archived_at";

db::Thought readExportNote(db::ColumnCursor& c) {
    db::Thought t;
    t.id = c.required<std::int64_t>();
    t.title = c.nullable<std::string>();
    t.preview = c.nullable<std::string>();
    t.syncId = c.nullable<std::string>();
    t.riverId = c.nullable<std::int64_t>();
    t.body = c.required<std::string>();
    t.bodyJson = c.nullable<std::string>();
    t.bodyFormat = c.required<std::string>();
    t.status = c.required<std::string>();
    t.dueDate = c.nullable<DateTime>();
    t.startDate = c.nullable<DateTime>();
    t.endDate = c.nullable<DateTime>();
    t.completedAt = c.nullable<DateTime>();
    t.reminderAt = c.nullable<DateTime>();
    t.reminderContext = c.nullable<std::string>();
    t.createdAt = c.required<DateTime>();
    t.updatedAt = c.required<DateTime>();
    t.archived = c.required<bool>();
    t.archivedAt = c.nullable<DateTime>();
    return t;
}

std::vector<db::Thought> readExportNotes(db::Session& s, const std::string& sql) {
    std::vector<db::Thought> out;
    db::RowQuery query(s, sql);
    while (auto cursor = query.next()) {
        out.push_back(readExportNote(*cursor));
    }
    return out;
}

}  // namespace

std::string exportNotesSql(bool includeSensitive) {
    // A note that no insight holds is its own whole scope under the shared rule: the rule's
    // walk up the insight chain, run once per row, is needed only for the others.
    const std::string own =
        includeSensitive ? std::string("1 = 1")
                         : "t.is_sensitive = 0 AND " + db::nonSensitiveRiverSql("t.river_id");
    return std::string("SELECT ") + kExportColumns +
           " FROM thoughts t WHERE t.deleted = 0 AND ((t.insight_id IS NULL AND " + own +
           ") OR (t.insight_id IS NOT NULL AND " +
           db::visibleThoughtsSqlFilter(includeSensitive,
                                        {.includeArchived = true, .includeSources = true}) +
           "))";
}

std::string exportZipName(const DateTime& time) {
    return "kestrova-notes-" + formatPattern(time.toLocal(), "yyyy-MM-dd-HHmmss") + ".zip";
}

Task<BuiltExport> NotesExportService::buildExportArchive(ExportOptions options) {
    const bool includeSensitive = !options.access.isHidden();
    std::string folderSql = "SELECT r.* FROM rivers r WHERE r.deleted = 0";
    if (!includeSensitive) {
        folderSql += " AND " + db::nonSensitiveRiverSql("r.id");
    }
    const std::string noteSql = exportNotesSql(includeSensitive);
    // Two separate reads, as the export has always done: a write between them at worst files
    // a note under Home/.
    auto readFolders = db_.run([this, folderSql](db::Session& s) {
        std::vector<db::River> out;
        for (const auto& row : s.select(folderSql)) {
            out.push_back(db_.rivers().map(row));
        }
        return out;
    });
    ExportRows rows;
    rows.folders = co_await std::move(readFolders);
    auto readNotes = db_.run([noteSql](db::Session& s) { return readExportNotes(s, noteSql); });
    rows.notes = co_await std::move(readNotes);

    std::map<std::int64_t, db::River> selected;
    for (const auto& f : rows.folders) {
        selected.emplace(f.id, f);
    }
    std::vector<const db::Thought*> home;
    std::map<std::int64_t, std::vector<const db::Thought*>> grouped;
    for (const auto& note : rows.notes) {
        if (note.riverId && selected.contains(*note.riverId)) {
            grouped[*note.riverId].push_back(&note);
        } else {
            home.push_back(&note);
        }
    }
    BuiltExport built;
    std::map<std::string, ExportNameSet> used;
    const ArchiveFolder homeFolder = archiveFolder(used, "Home");
    for (const db::Thought* note : home) {
        addNoteToArchive(built.archive, homeFolder, "Home", *note, options);
    }
    for (const auto& folder : rows.folders) {
        const auto group = grouped.find(folder.id);
        if (group == grouped.end()) {
            continue;
        }
        const ArchiveFolder target = archiveFolder(used, exportFolderPath(folder, selected));
        for (const db::Thought* note : group->second) {
            addNoteToArchive(built.archive, target, folder.name, *note, options);
        }
    }
    built.noteCount = rows.notes.size();
    built.archive.add("README.md", buildExportReadme(clock_(), built.noteCount, rows.folders.size(),
                                                     includeSensitive));
    co_return built;
}

Task<std::size_t> NotesExportService::exportNotes(ExportOptions options,
                                                  ExportDestinationPicker pickDestination) {
    BuiltExport built = co_await buildExportArchive(options);
    const DateTime now = clock_();
    std::string bytes = encodeExportZip(built.archive, now);
    const std::optional<std::string> path = co_await pickDestination(exportZipName(now));
    if (!path || path->empty()) {
        throw ExportCancelled();
    }
    auto write = runOnWorker(
        [target = *path, bytes = std::move(bytes)] { writeFileAtomically(target, bytes, 0644); });
    co_await std::move(write);
    co_return built.noteCount;
}

}  // namespace kestrova::settings_data
