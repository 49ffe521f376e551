// The folders and notes an AI turn may see, built once per turn: display paths (unique per
// level, "/" inside names shown as "∕"), citation keys (sync id, else the row id), labels of
// insights and their sources, and the lookups the note functions use to turn the model's
// references (paths, titles, "thought:<id>", decorated result rows, links) into notes.
#pragma once

#include <cstdint>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <utility>
#include <vector>

#include "core/time/date_time.h"
#include "features/ai/harness/tools/ai_json_text.h"

namespace kestrova::ai {

struct AiFolderEntry {
    std::int64_t id = 0;
    std::string name;
    std::optional<std::int64_t> parentId;
};

struct AiNoteEntry {
    std::int64_t id = 0;
    std::optional<std::string> syncId;
    std::string title;
    std::optional<std::int64_t> folderId;
    DateTime createdAt{0, true};
    DateTime updatedAt{0, true};
    bool isInsight = false;
    std::optional<std::int64_t> insightId;
};

// A folder reference: no id means Home.
struct AiFolderLookup {
    std::optional<std::int64_t> folderId;
};

struct AiIndexOutlineEntry {
    std::int64_t folderId = 0;
    std::string path;
    int hiddenSubfolders = 0;
};

struct AiIndexOutline {
    std::vector<AiIndexOutlineEntry> folders;
    int notShown = 0;
};

class AiNoteIndex {
  public:
    static constexpr int kOutlineFolders = 40;

    AiNoteIndex(std::vector<AiFolderEntry> folders, std::vector<AiNoteEntry> notes);
    // The lookup maps point into the entry lists: an index is shared, never copied.
    AiNoteIndex(const AiNoteIndex&) = delete;
    AiNoteIndex& operator=(const AiNoteIndex&) = delete;

    const std::vector<AiFolderEntry>& folders() const { return folders_; }
    const std::vector<AiNoteEntry>& notes() const { return notes_; }

    // Keys and paths.
    static std::string citationKeyFrom(std::int64_t noteId,
                                       const std::optional<std::string>& syncId);
    std::string citationKey(std::int64_t noteId) const;
    std::optional<std::int64_t> noteForCitationKey(std::string_view key) const;
    std::optional<std::string> pathOf(std::int64_t noteId) const;
    std::string folderPathOf(std::optional<std::int64_t> folderId) const;
    std::optional<std::string> labelOf(std::int64_t noteId) const;
    // " [<label>]" or empty.
    std::string labelSuffix(std::int64_t noteId) const;
    // Integer citation keys of known notes become the notes' citation keys.
    static std::string stabilizeCitations(std::string_view text, const AiNoteIndex& index);

    // Lookups.
    const AiNoteEntry* noteEntry(std::int64_t noteId) const;
    const AiFolderEntry* folderEntry(std::int64_t folderId) const;
    const AiNoteEntry* findNote(std::string_view ref) const;
    std::optional<AiFolderLookup> folderAt(std::string_view path) const;
    std::optional<AiFolderLookup> findFolder(std::string_view path) const;
    std::optional<std::int64_t> resolveLinkTarget(std::string_view target,
                                                  std::string_view label) const;
    const std::vector<const AiFolderEntry*>& foldersIn(std::optional<std::int64_t> folderId) const;
    const std::vector<const AiNoteEntry*>& notesIn(std::optional<std::int64_t> folderId) const;
    int noteCountBelow(std::optional<std::int64_t> folderId) const;
    bool isInFolder(std::int64_t noteId, std::optional<std::int64_t> folderId) const;
    std::vector<const AiNoteEntry*> notesBelow(std::optional<std::int64_t> folderId,
                                               std::optional<int> limit = std::nullopt) const;
    static std::vector<const AiNoteEntry*> newestFirst(std::vector<const AiNoteEntry*> entries);
    AiIndexOutline outlineBelow(std::optional<std::int64_t> folderId) const;
    AiIndexOutline outline() const { return outlineBelow(std::nullopt); }
    std::vector<std::int64_t> foldersNamed(std::string_view query) const;
    std::vector<std::string> closestPaths(std::string_view ref) const;
    // The sources of an insight that have a path.
    std::vector<const AiNoteEntry*> sourcesOf(std::int64_t insightId) const;

    // A reference that may carry a source marker, a label, an edited date or ":<line>".
    std::pair<std::optional<int>, const AiNoteEntry*> resolveWithLine(std::string_view ref) const;
    // The note map of results; the note must be in the index.
    Json noteJson(std::int64_t noteId) const;

    // The saved form {"folders", "notes"}, made on first use and kept (frozen).
    const Json& checkpoint() const;
    // Reads the saved form; throws AiCheckpointFormatError ("index...", "folder...",
    // "note...") on a malformed one.
    static std::shared_ptr<const AiNoteIndex> fromJson(const Json& json);

  private:
    void buildPaths();

    std::vector<AiFolderEntry> folders_;
    std::vector<AiNoteEntry> notes_;
    std::unordered_map<std::int64_t, std::size_t> folderPos_;
    std::unordered_map<std::int64_t, std::size_t> notePos_;
    // Key -1 stands for Home (real row ids are positive).
    std::unordered_map<std::int64_t, std::vector<const AiFolderEntry*>> childFolders_;
    std::unordered_map<std::int64_t, std::vector<const AiNoteEntry*>> folderNotes_;
    std::unordered_map<std::int64_t, std::string> folderPaths_;
    std::unordered_map<std::int64_t, std::string> notePaths_;
    std::unordered_map<std::string, std::int64_t> folderIdsByPathKey_;
    std::unordered_map<std::string, std::int64_t> noteIdsByPathKey_;
    // Views into the entries' own sync ids (the entry list never changes after construction).
    std::unordered_map<std::string_view, std::int64_t> noteIdsBySyncId_;
    std::unordered_map<std::int64_t, std::vector<const AiNoteEntry*>> sources_;
    mutable std::shared_ptr<const Json> checkpoint_;
};

// A saved note entry; throws AiCheckpointFormatError for "note.<field>".
AiNoteEntry noteEntryFromJson(const Json& json);

// The key both path maps use: trimmed, lower-cased, "∕" as "/", spaces around "/" dropped,
// leading "./" and "/" and "home/" dropped, a final ".md" and trailing "/" dropped.
std::string normalizeNotePath(std::string_view text);
// Percent-decoded as a URI component, or unchanged when the escapes are broken.
std::string decodeLinkTarget(std::string_view text);

}  // namespace kestrova::ai
