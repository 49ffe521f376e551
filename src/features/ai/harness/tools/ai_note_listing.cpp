// The list function: one folder level page by page, or everything below a folder, newest first,
// optionally since a day.
#include <algorithm>

#include "features/ai/harness/services/ai_text_format.h"
#include "features/ai/harness/tools/ai_note_text.h"
#include "features/ai/harness/tools/ai_note_tools.h"

namespace kestrova::ai {

using namespace note_text;

// Folders and notes go into one list of rows, folders first, and offset counts across both: in a
// folder with 3 subfolders, offset 3 starts at the first note.
Task<AiLibraryResult> AiNoteTools::listFolder(std::optional<DateTime> since, std::string folder,
                                              int offset, bool recursive) {
    auto load = library_->loadIndex();
    const auto index = co_await std::move(load);
    // Comes before the path is looked up, so it also takes effect for a listing that then fails.
    library_->setListedFolder();
    const auto lookup = index->findFolder(folder);
    if (!lookup) {
        // A path that names a note gets its own error, which sends the model to read instead of to
        // another listing.
        if (index->findNote(folder))
            co_return AiLibraryResult::failure(
                "invalid_folder", inQuotes(folder) + " is a note, not a folder. Use read on it.");
        co_return AiLibraryResult::failure(
            "folder_not_found",
            "No folder at " + inQuotes(folder) + ". List \"Home\" to see the top folders.");
    }
    // A day alone is enough to go below the folder, even when recursive is false. The
    // level-by-level listing that follows therefore never has to filter by day.
    if (recursive || since)
        co_return listBelow(*index, lookup->folderId, since, offset);
    const auto& subfolders = index->foldersIn(lookup->folderId);
    const auto notes = AiNoteIndex::newestFirst(index->notesIn(lookup->folderId));
    std::vector<std::string> rows;
    for (const auto* f : subfolders)
        rows.push_back(folderRow(*index, f->id));
    for (const auto* n : notes)
        rows.push_back(noteRow(*index, *n));
    const int total = static_cast<int>(rows.size());
    // Brings a negative offset to 0 and one past the end to total. With 120 rows and offset 500,
    // start and end are both 120: the heading is still given, with no rows and no next offset.
    const int start = std::clamp(offset, 0, total);
    const int end = std::min(start + kListPage, total);
    std::vector<std::string> lines;
    // A found folder without an id is Home. That differs from an empty lookup, which was answered
    // above as an unknown path.
    lines.push_back((lookup->folderId ? index->folderPathOf(lookup->folderId) + "/"
                                      : std::string("Home (holds every folder)")) +
                    ": " + pluralize(static_cast<std::int64_t>(subfolders.size()), "folder") +
                    ", " + pluralize(static_cast<std::int64_t>(notes.size()), "note"));
    for (int i = start; i < end; ++i)
        lines.push_back(rows[static_cast<std::size_t>(i)]);
    AiLibraryResult r;
    if (end < total) {
        lines.push_back("Showing " + std::to_string(start + 1) + "-" + std::to_string(end) +
                        " of " + std::to_string(total) + ". List again with offset " +
                        std::to_string(end) + " for more.");
        // The zero-based index of the first row not shown equals the one-based number of the last
        // row shown, so end serves for both: after "Showing 1-50" the next offset is 50.
        r.nextOffset = end;
    } else if (total == 0) {
        lines.emplace_back("This folder is empty.");
    }
    for (const auto* n : notes)
        r.notes.push_back(index->noteJson(n->id));
    r.result = trimEnd(join(lines));
    co_return r;
}

// Keeps the order in which notesBelow returns the notes and does not sort them. The texts call
// that order newest first and take the front note as the newest, so a change of order there would
// make them untrue.
AiLibraryResult AiNoteTools::listBelow(const AiNoteIndex& index,
                                       std::optional<std::int64_t> folderId,
                                       std::optional<DateTime> since, int offset) {
    const std::string label = folderId ? index.folderPathOf(folderId) + "/" : std::string("Home");
    const auto all = index.notesBelow(folderId);
    std::vector<const AiNoteEntry*> kept;
    for (const auto* n : all) {
        // The limit is inclusive: a note edited exactly at since is kept.
        if (!since || !n->updatedAt.isBefore(*since))
            kept.push_back(n);
    }
    const std::string sinceText = since ? " edited since " + dayText(*since) : std::string();
    AiLibraryResult r;
    // This must come before the check of kept, whose message reads all.front(). Without a day kept
    // equals all, so the second message appears only when a day filtered everything out.
    if (all.empty()) {
        r.result = label + " has no notes.";
        return r;
    }
    if (kept.empty()) {
        r.result = label + " has no notes" + sinceText + ". It has " +
                   pluralize(static_cast<std::int64_t>(all.size()), "note") +
                   " in all; the newest was edited " + dayText(all.front()->updatedAt) + ".";
        return r;
    }
    const int total = static_cast<int>(kept.size());
    const int start = std::clamp(offset, 0, total);
    const int end = std::min(start + kBelowPage, total);
    std::vector<std::string> lines;
    lines.push_back(label + ": " + pluralize(total, "note") + sinceText +
                    " here and in its subfolders.");
    // The outline opens the first page of an unfiltered listing only, so later pages spend their
    // room on notes.
    if (!since && start == 0 && !index.foldersIn(folderId).empty()) {
        lines.emplace_back("Subfolders:");
        const auto outline = index.outlineBelow(folderId);
        for (const auto& e : outline.folders) {
            // With 3 notes and 2 hidden subfolders the row ends in "/ (3 notes, contains 2 more
            // subfolders)".
            std::string row = e.path + "/ (" + noteCountText(index.noteCountBelow(e.folderId));
            if (e.hiddenSubfolders == 1)
                row += ", contains 1 more subfolder";
            else if (e.hiddenSubfolders > 1)
                row += ", contains " + std::to_string(e.hiddenSubfolders) + " more subfolders";
            lines.push_back(row + ")");
        }
        if (outline.notShown > 0)
            lines.push_back(pluralize(outline.notShown, "more subfolder") + " not shown.");
    }
    lines.push_back("Notes, newest first (" + std::to_string(start + 1) + "-" +
                    std::to_string(end) + "):");
    for (int i = start; i < end; ++i) {
        const auto* n = kept[static_cast<std::size_t>(i)];
        lines.push_back(noteRow(index, *n));
        r.notes.push_back(index.noteJson(n->id));
    }
    if (end < total) {
        lines.push_back(std::to_string(total - end) + " more. List again with offset " +
                        std::to_string(end) + " to continue.");
        r.nextOffset = end;
    }
    r.result = trimEnd(join(lines));
    return r;
}

}  // namespace kestrova::ai
