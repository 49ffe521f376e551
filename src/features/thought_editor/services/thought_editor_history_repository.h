// ThoughtEditorHistoryRepository: each note's linear undo history of whole-content snapshots,
// kept across restarts, with a pointer at the current entry and at most 31 entries. The editor
// records local checkpoints and moves the pointer; the sync import records cloud entries. Every
// operation is one transaction on the database worker.
#pragma once

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include <nlohmann/json.hpp>

#include "core/async/task.h"
#include "core/time/date_time.h"
#include "db/app_database.h"
#include "db/tables/thought_editor_history.h"

namespace kestrova::thought_editor {

using db::ThoughtEditorHistorySnapshot;
using db::ThoughtEditorHistorySource;

// Equal title, body, body JSON (absent as empty), format and plain text.
bool sameContent(const ThoughtEditorHistorySnapshot& a, const ThoughtEditorHistorySnapshot& b);
ThoughtEditorHistorySnapshot historySnapshotOfThought(const db::Thought& note);

struct ThoughtEditorHistoryEntryState {
    std::int64_t id = 0;
    ThoughtEditorHistorySource source = ThoughtEditorHistorySource::local;
    // The current entry's content; the other entries' is left empty (a step reads its target),
    // so a large note's history costs one copy of it in memory, not one per entry.
    ThoughtEditorHistorySnapshot snapshot;
    // A recorded long entry (kLongHistoryEntryBytes) comes back without its content: its only
    // holder, the editor, keeps none, and handing it back was one more whole copy of the note.
    bool contentLeftOut = false;
};

// An entry this long is a long note's: the editor keeps no copy of it, and a checkpoint lets go
// of the database pages its comparison read.
constexpr std::size_t kLongHistoryEntryBytes = 256 * 1024;

bool isLongHistoryEntry(const ThoughtEditorHistorySnapshot& snapshot);

// A checkpoint's text where the editor holds it: the long texts are views kept alive by `owner`
// (the editor's shared forms) until the entry is written, so recording a long note copies none
// of them on either thread.
struct HistoryTextInPlace {
    std::string title;
    std::string_view body;
    std::optional<std::string_view> bodyJson;
    std::string bodyFormat = "superdoc";
    std::string_view bodyPlaintext;
    std::shared_ptr<const void> owner;

    // Holds `snapshot` itself and views it.
    static HistoryTextInPlace owning(ThoughtEditorHistorySnapshot snapshot);
};

bool isLongHistoryEntry(const HistoryTextInPlace& text);
bool sameContent(const ThoughtEditorHistorySnapshot& a, const HistoryTextInPlace& b);

struct ThoughtEditorHistoryState {
    std::vector<ThoughtEditorHistoryEntryState> entries;  // oldest first
    int index = -1;

    const ThoughtEditorHistoryEntryState* currentEntry() const;
    const ThoughtEditorHistoryEntryState* nextEntry() const;
    bool canUndo() const { return index > 0; }
    bool canRedo() const { return index >= 0 && index < static_cast<int>(entries.size()) - 1; }
    bool undoCloud() const;
    bool redoCloud() const;
};

class ThoughtEditorHistoryRepository {
  public:
    static constexpr int kMaxEntries = 31;
    static constexpr std::size_t kSeedSlice = 200;
    using Clock = std::function<DateTime()>;

    explicit ThoughtEditorHistoryRepository(db::AppDatabase& database,
                                            Clock clock = &DateTime::now);

    // Seeds a first local entry from the note when it has none.
    Task<ThoughtEditorHistoryState> loadForThought(db::Thought note);
    // The note's history when it has one (nothing is seeded): an editor opening a long note
    // copies its row for a seed only when there is none.
    Task<std::optional<ThoughtEditorHistoryState>> loadExisting(std::int64_t thoughtId);
    // `baseline` seeds a history that has no entry yet; none: the editor holds entries already,
    // and a history emptied meanwhile starts at `snapshot` (no copy of the note's last saved
    // forms is made for each checkpoint).
    Task<ThoughtEditorHistoryState> recordLocal(
        std::int64_t thoughtId, std::optional<ThoughtEditorHistorySnapshot> baseline,
        ThoughtEditorHistorySnapshot snapshot);
    Task<ThoughtEditorHistoryState> recordLocal(
        std::int64_t thoughtId, std::optional<ThoughtEditorHistorySnapshot> baseline,
        HistoryTextInPlace snapshot);
    Task<ThoughtEditorHistoryState> recordCloud(std::int64_t thoughtId,
                                                ThoughtEditorHistorySnapshot baseline,
                                                ThoughtEditorHistorySnapshot snapshot);
    // The sync import's name for recordCloud.
    Task<ThoughtEditorHistoryState> recordCloudChange(std::int64_t thoughtId,
                                                      ThoughtEditorHistorySnapshot baseline,
                                                      ThoughtEditorHistorySnapshot snapshot) {
        return recordCloud(thoughtId, std::move(baseline), std::move(snapshot));
    }
    Task<std::optional<ThoughtEditorHistoryState>> undo(std::int64_t thoughtId);
    Task<std::optional<ThoughtEditorHistoryState>> redo(std::int64_t thoughtId);
    // A first cloud entry for every note of the map that has no history; the count seeded.
    Task<int> seedCloudEntries(std::map<std::int64_t, ThoughtEditorHistorySnapshot> notes);

    // Worker side.
    static ThoughtEditorHistoryState recordIn(db::Session& s, std::int64_t thoughtId,
                                              const ThoughtEditorHistorySnapshot& baseline,
                                              const ThoughtEditorHistorySnapshot& snapshot,
                                              ThoughtEditorHistorySource source,
                                              const DateTime& now);
    static int seedIn(db::Session& s,
                      const std::map<std::int64_t, ThoughtEditorHistorySnapshot>& notes,
                      const DateTime& now);
    // A first cloud entry, the note's stored text, for each of the notes that has no history.
    static void seedStoredIn(db::Session& s, const std::vector<std::int64_t>& thoughtIds,
                             const DateTime& now);
    // Every body and body JSON of the note's entries (for the media clean-up).
    static std::vector<std::string> storedBodiesIn(db::Session& s, std::int64_t thoughtId);

  private:
    db::AppDatabase& db_;
    Clock clock_;
};

}  // namespace kestrova::thought_editor
