/*
 * Overwrites three pointers in the input, passing null folders until they are known, then composes
 * the model.
 */
#include "features/home_screen/widgets/note_list_data.h"

namespace kestrova::home {

void composeInto(NoteListData& data, NoteListInput input) {
    input.notes = data.notes.get();
    input.folders = data.foldersKnown ? data.folders.get() : nullptr;
    input.expandedThoughts = data.expandedThoughts.get();
    data.model = composeNoteList(input);
}

}  // namespace kestrova::home
