// Schema creation: gives a database file that has no schema yet the whole current one in a
// single pass (the generated tables, the raw-SQL tables, the sensitive-clock triggers, the
// full-text index of notes with its triggers, and every index). The statement groups are public
// because the upgrade steps build the same schema piece by piece on older files; every statement
// says IF NOT EXISTS, so running a group again changes nothing. All of it runs on the database's
// worker, inside the open callbacks or Database::run.
#pragma once

namespace kestrova::db {

class AppDatabase;
class GeneratedTables;
class Session;

// The creation callback. A failing statement ends it with that error and nothing is undone;
// only the full-text objects are optional (they log and are left out, e.g. without FTS5).
void createSchema(Session& session, const GeneratedTables& tables);

// Makes createSchema the creation callback of `database`; call before its first statement.
void installSchemaCreation(AppDatabase& database);

// The statement groups, each running its statements in order and failing on the first error.
void createCustomThemesTable(Session& session);
void createNotificationTables(Session& session);
void createRecapTables(Session& session);
void createAiMemoryTables(Session& session);
void createAiTurnTables(Session& session);
void createCompanionTables(Session& session);
void createSensitiveClockTriggers(Session& session);
void createIndexes(Session& session);

// The notes' writer index for a file that has the notes but not yet the index (made before the
// index joined the schema, whose version stayed): run at every open, it costs one look-up of the
// schema once the index is there. A file without the notes' table is left alone.
void createNoteWriterIndex(Session& session);

}  // namespace kestrova::db
