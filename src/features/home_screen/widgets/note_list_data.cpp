#include "features/home_screen/widgets/note_list_data.h"

namespace kestrova::home {

void composeInto(NoteListData& data, NoteListInput input) {
    input.notes = &data.notes;
    input.folders = data.foldersKnown ? &data.folders : nullptr;
    input.expandedThoughts = &data.expandedThoughts;
    data.model = composeNoteList(input);
}

}  // namespace kestrova::home
