/*
 * Builds the notes archive in memory and saves it to a chosen path. Folders are read first, then
 * note rows stream from the database into a pipeline whose threads make the Markdown and, where
 * possible, the deflated bytes. Back in one sequence, the notes are grouped by folder and given
 * unique file names, links between them are resolved against those names, and the entries move
 * into the archive. The order matters: links need the final names, and the names must stay in
 * place until the last link is written.
 */
#include "features/settings_screen/data_hub/services/notes_export_service.h"

#include <algorithm>
#include <map>
#include <thread>
#include <unordered_map>
#include <vector>

#include "core/async/worker_pool.h"
#include "core/platform/atomic_file.h"
#include "core/text/case.h"
#include "db/query/row_cursor.h"
#include "db/tables/thought_visibility.h"
#include "features/settings_screen/data_hub/services/export_markdown.h"
#include "features/settings_screen/data_hub/services/export_names.h"
#include "features/settings_screen/data_hub/services/export_note_pipeline.h"

namespace kestrova::settings_data {
namespace {

// Each segment is sanitised on its own so the slashes between them survive, and an empty one
// becomes "Folder": "a//b" gives "a/Folder/b". The result is never empty.
std::string joinedFolderPath(const std::string& path) {
    std::string out;
    std::size_t start = 0;
    while (true) {
        const std::size_t slash = path.find('/', start);
        // For the last segment `slash` is npos, and substr limits the huge count to what is left.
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
    // Points into the map given to archiveFolder, which must outlive this. Map nodes stay in place
    // as further folders are added.
    ExportNameSet* names = nullptr;
};

// Two folders whose paths fold to the same text keep their own spelling of the path but draw from
// one set of names.
ArchiveFolder archiveFolder(std::map<std::string, ExportNameSet>& used,
                            const std::string& folderPath) {
    ArchiveFolder folder;
    folder.path = joinedFolderPath(folderPath);
    // Folders that differ only by case share one folder once unpacked on such a disk.
    folder.names = &used[text::foldCase(folder.path)];
    return folder;
}

// Uses up the note's folded name, so it is called once per note. The order of calls decides which
// of two equal names stays without a number.
void claimEntryName(const ArchiveFolder& folder, PreparedExportNote& note) {
    const std::string unique = folder.names->claim(note.baseName, std::move(note.foldedBaseName));
    // The 4 covers the "/" and ".md".
    note.entryName.reserve(folder.path.size() + unique.size() + 4);
    note.entryName.append(folder.path).append("/").append(unique).append(".md");
}

// One note's entry without its unique name; runs on the pipeline's threads, so it reads only
// the note and the folders, which stay unchanged while they run.
PreparedExportNote prepareExportNote(db::Thought&& note,
                                     const std::map<std::int64_t, db::River>& selected,
                                     const ExportOptions& options) {
    static const std::string kHome = "Home";
    PreparedExportNote out;
    // A note can point at a folder that was not selected, such as a deleted one. It is then
    // labelled "Home" and its riverId stays unset, which later groups it there too.
    const auto folder = note.riverId ? selected.find(*note.riverId) : selected.end();
    const bool inFolder = folder != selected.end();
    out.id = note.id;
    out.syncId = note.syncId;
    if (inFolder) {
        out.riverId = note.riverId;
    }
    out.markdown =
        noteExportMarkdown(note, inFolder ? folder->second.name : kHome, options.includeMetadata);
    // A plain text search, so "[[" inside code counts as well; that only delays the deflate. Bytes
    // deflated now would no longer match the text once its links are rewritten.
    out.hasNoteLinks = out.markdown.find("[[") != std::string::npos;
    if (!out.hasNoteLinks) {
        out.deflated = deflateExportBytes(out.markdown);
    }
    out.baseName = noteExportBaseName(
        {.id = note.id, .title = note.title, .preview = note.preview, .syncId = note.syncId},
        options.includeNameIds);
    // Folded here so that claiming names, which runs on one thread, has less to do per note.
    out.foldedBaseName = text::foldCase(out.baseName);
    return out;
}

// Four keep up with the read; more took cores from the reading thread on a loaded machine and
// slowed the whole export down.
std::size_t pipelineThreads() {
    // hardware_concurrency may return 0 when the number is unknown, which gives one thread; 16
    // gives four.
    return std::clamp<std::size_t>(std::thread::hardware_concurrency(), 1, 4);
}

// The columns the archive uses, in the order readExportNote reads them.
constexpr const char* kExportColumns =
    "t.id, t.title, t.preview, t.sync_id, t.river_id, t.body, t.body_json, t.body_format, "
    "t.status, t.due_date, t.start_date, t.end_date, t.completed_at, t.reminder_at, "
    "t.reminder_context, t.created_at, t.updated_at, t.archived, t.archived_at, t.is_task";

// The cursor hands out columns by position, so a column added to or removed from the list needs
// the same change here. Fields not read keep their defaults, and the code that prepares the notes
// must not rely on them.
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
    t.isTask = c.required<bool>();
    return t;
}

// Runs inside the database call and is the pipeline's only pusher. Rows are handed on one by one
// instead of being gathered first.
void readExportNotes(db::Session& s, const std::string& sql, ExportNotePipeline& pipeline) {
    db::RowQuery query(s, sql);
    while (auto cursor = query.next()) {
        pipeline.push(readExportNote(*cursor));
    }
}

}  // namespace

// The two halves of the condition exclude each other on insight_id, so a note is judged by exactly
// one rule. "1 = 1" lets the first half keep its shape when sensitive notes are included.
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
        // Folders pass the same sensitivity filter as notes, so a hidden folder's name reaches
        // neither a path nor a label.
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
    const std::vector<db::River> folders = co_await std::move(readFolders);
    // The vector keeps the order of the rows for the naming below; the map serves lookups by id
    // from the pipeline's threads and the walk up the parents.
    std::map<std::int64_t, db::River> selected;
    for (const auto& f : folders) {
        selected.emplace(f.id, f);
    }
    // Each row goes to the pipeline's threads as it is read; `selected` outlives them.
    ExportNotePipeline pipeline(
        [&selected, options](db::Thought&& note) {
            return prepareExportNote(std::move(note), selected, options);
        },
        pipelineThreads());
    // `pipeline` is captured by reference, which holds because the read is awaited before the
    // coroutine goes on. If the read throws, the pipeline's destructor stops the threads.
    auto readNotes = db_.run([noteSql, &pipeline](db::Session& s) {
        readExportNotes(s, noteSql, pipeline);
        return 0;
    });
    co_await std::move(readNotes);
    // finish blocks while it joins the threads, so it runs on a worker and the coroutine only
    // awaits it.
    auto finishing = runOnWorker([&pipeline] { return pipeline.finish(); });
    std::vector<PreparedExportNote> notes = co_await std::move(finishing);

    // From here on the code holds pointers into `notes`, so the vector must not grow or be
    // reordered.
    std::vector<PreparedExportNote*> home;
    std::unordered_map<std::int64_t, std::vector<PreparedExportNote*>> grouped;
    for (auto& note : notes) {
        if (note.riverId) {
            grouped[*note.riverId].push_back(&note);
        } else {
            home.push_back(&note);
        }
    }
    BuiltExport built;
    built.archive.reserve(notes.size() + 1);
    std::map<std::string, ExportNameSet> used;
    std::vector<PreparedExportNote*> order;
    order.reserve(notes.size());
    // Home claims its names first. A user's folder called "home" folds to the same key, so with a
    // "Plan" in both, the second becomes "home/Plan-2.md".
    const ArchiveFolder homeFolder = archiveFolder(used, "Home");
    for (PreparedExportNote* note : home) {
        claimEntryName(homeFolder, *note);
        order.push_back(note);
    }
    // Goes through `folders` and not `grouped`, whose iteration order is unspecified, so that
    // numbering follows the order of the rows. Folders without notes get no entry.
    for (const auto& folder : folders) {
        const auto group = grouped.find(folder.id);
        if (group == grouped.end()) {
            continue;
        }
        const ArchiveFolder target = archiveFolder(used, exportFolderPath(folder, selected));
        for (PreparedExportNote* note : group->second) {
            claimEntryName(target, *note);
            order.push_back(note);
        }
    }
    // Every file's name is known: links between notes point at the files.
    std::unordered_map<std::string, const std::string*> fileOf;
    // A link may name its target by numeric id or by sync id, so both lead to the same file.
    // emplace keeps the first entry if a key comes up twice.
    for (const PreparedExportNote* note : order) {
        fileOf.emplace(std::to_string(note->id), &note->entryName);
        if (note->syncId && !note->syncId->empty()) {
            fileOf.emplace(*note->syncId, &note->entryName);
        }
    }
    for (PreparedExportNote* note : order) {
        if (note->hasNoteLinks) {
            note->markdown = resolveExportNoteLinks(
                note->markdown, note->entryName,
                [&fileOf](std::string_view target) -> std::optional<std::string> {
                    const auto found = fileOf.find(std::string(target));
                    if (found == fileOf.end()) {
                        return std::nullopt;
                    }
                    return *found->second;
                });
        }
    }
    // `fileOf` points at these very strings; moving one out during the link pass would leave later
    // links to that note without their path.
    for (PreparedExportNote* note : order) {  // names move into the archive only now
        built.archive.add(std::move(note->entryName), std::move(note->markdown),
                          std::move(note->deflated));
    }
    built.noteCount = notes.size();
    // The folder count covers all selected folders, those without notes included, while the note
    // count leaves out this README.
    built.archive.add("README.md", buildExportReadme(clock_(), built.noteCount, folders.size(),
                                                     includeSensitive));
    co_return built;
}

// The archive is fully built and encoded before the user is asked for a path, so a failure up to
// then shows no dialog, and cancelling discards finished work without writing anything.
Task<std::size_t> NotesExportService::exportNotes(ExportOptions options,
                                                  ExportDestinationPicker pickDestination) {
    BuiltExport built = co_await buildExportArchive(options);
    // One reading serves both the ZIP encoding and the suggested name, however long the dialog
    // stays open.
    const DateTime now = clock_();
    std::string bytes = encodeExportZip(built.archive, now);
    const std::optional<std::string> path = co_await pickDestination(exportZipName(now));
    // An empty path is treated like a dismissed dialog.
    if (!path || path->empty()) {
        throw ExportCancelled();
    }
    // The closure owns its path and bytes, so the worker depends on no local of this coroutine.
    auto write = runOnWorker(
        [target = *path, bytes = std::move(bytes)] { writeFileAtomically(target, bytes, 0644); });
    co_await std::move(write);
    co_return built.noteCount;
}

}  // namespace kestrova::settings_data
