// What one note list shows: the notes and folders it was composed from and the composed entries
// (which point into them), kept together so the entries stay valid while the view draws them.
#pragma once

#include <memory>
#include <set>
#include <vector>

#include "features/home_screen/logic/note_list_model.h"

namespace kestrova::home {

struct NoteListData {
    std::vector<db::Thought> notes;
    std::vector<db::River> folders;
    bool foldersKnown = false;
    notes::ExpandedRiverThoughts expandedThoughts;
    NoteListModel model;
};

// Composes `data->model` from the data's own vectors and the rest of `input`.
void composeInto(NoteListData& data, NoteListInput input);

}  // namespace kestrova::home
