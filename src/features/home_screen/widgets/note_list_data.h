// What one note list shows: the notes and folders it was composed from and the composed entries
// (which point into them), kept together so the entries stay valid while the view draws them.
#pragma once

#include <map>
#include <memory>
#include <optional>
#include <set>
#include <vector>

#include "features/festive/festive_state.h"
#include "features/home_screen/logic/note_list_model.h"
#include "notes/sensitive/sensitive_scope.h"

namespace kestrova::home {

// The inputs are shared, never copied: a rebuild for a selection or an opened folder reuses the
// ten thousand notes it already holds.
struct NoteListData {
    std::shared_ptr<const std::vector<db::Thought>> notes =
        std::make_shared<const std::vector<db::Thought>>();
    std::shared_ptr<const std::vector<db::River>> folders =
        std::make_shared<const std::vector<db::River>>();
    bool foldersKnown = false;
    std::shared_ptr<const notes::ExpandedRiverThoughts> expandedThoughts =
        std::make_shared<const notes::ExpandedRiverThoughts>();
    NoteListModel model;
    // While sensitive notes are shown and their scope is known: which rows wear the sensitive dot.
    std::optional<sensitive::SensitiveScope> sensitiveMarks;
    // The festive event, cursed note and cobwebs the rows wear (nothing outside events).
    festive::FestiveRowMarks festive;
    // Insight id to its number of sources; null until the counts are first known.
    std::shared_ptr<const std::map<std::int64_t, int>> insightSourceCounts;
};

// Composes `data->model` from the data's own vectors and the rest of `input`.
void composeInto(NoteListData& data, NoteListInput input);

}  // namespace kestrova::home
