// The prepared state of a turn carried in a checkpoint's harnessState: prompt, system text, the
// evidence registry, the note library with its index, the skills, the memory snapshot, the trace
// and the tools. Kept here as checked JSON: the note library and the turn engine restore their
// own parts from it.
#pragma once

#include <cstdint>
#include <vector>

#include "features/ai/harness/models/ai_checkpoint_json.h"

namespace kestrova::ai {

// One type for both ends: the harness snapshots into it while a turn runs, and saved state is
// read back through fromJson.
struct AiHarnessCheckpoint {
    // Shared and never changed, so saving it again writes the same document.
    FrozenJson document;

    // Built from the object the harness assembles when it saves: frozen and kept, so toJson
    // gives it back unchanged (the same pointer).
    static AiHarnessCheckpoint fromPrepared(const Json& prepared);
    static AiHarnessCheckpoint fromPrepared(const FrozenJson& prepared);
    // Reads saved state with the full structural checks ("Invalid AI recovery field: <path>.").
    static AiHarnessCheckpoint fromJson(const Json& json);

    const FrozenJson& toJson() const { return document; }
    // The ids of the notes in the note index ("library" → "index" → "notes" → "id").
    std::vector<std::int64_t> indexedNoteIds() const;
};

}  // namespace kestrova::ai
