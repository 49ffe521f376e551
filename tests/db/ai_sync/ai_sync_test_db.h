// The AI, sync and calendar table tests use the same private in-memory database as the note
// tables.
#pragma once

#include "db/notes/notes_test_db.h"

namespace kestrova::db::testing {

using AiSyncDbTest = NotesDbTest;

}  // namespace kestrova::db::testing
