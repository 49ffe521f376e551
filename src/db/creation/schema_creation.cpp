#include "db/creation/schema_creation.h"

#include <string>
#include <vector>

#include "db/app_database.h"
#include "db/creation/schema_statements.h"
#include "db/fts/thoughts_fts.h"
#include "db/query/session.h"

namespace kestrova::db {
namespace {

void runAll(Session& session, const std::vector<std::string>& statements) {
    for (const std::string& statement : statements) {
        session.execute(statement);
    }
}

}  // namespace

void createSchema(Session& session, const GeneratedTables& tables) {
    // Only a file without tables can still choose its page size and vacuum mode. A long note's
    // forms lie in overflow pages, and every page a write allocates, frees, logs and checkpoints
    // costs on its own: a key in a 1 MB note wrote thousands of pages of 4 KB (its draft, save,
    // full-text entry and history entry). At 16 KB a short note's key costs the same and a long
    // one's a fifth less; larger pages made every short save log more than it changed. A file made
    // before keeps its size, which only a full rewrite could change.
    session.execute("PRAGMA page_size=16384;");
    session.execute("PRAGMA auto_vacuum=INCREMENTAL;");
    AppDatabase::createGeneratedTables(session, tables);
    createCustomThemesTable(session);
    createNotificationTables(session);
    createRecapTables(session);
    createAiMemoryTables(session);
    createAiTurnTables(session);
    createCompanionTables(session);
    // After ai_skills, the last of the four tables they watch.
    createSensitiveClockTriggers(session);
    createFtsObjects(session);
    createIndexes(session);
}

void installSchemaCreation(AppDatabase& database) {
    database.setCreationCallback(
        [&database](Session& session) { createSchema(session, database); });
}

void createCustomThemesTable(Session& session) {
    session.execute(customThemesTableStatement());
}

void createNotificationTables(Session& session) {
    runAll(session, notificationTableStatements());
}

void createRecapTables(Session& session) {
    runAll(session, recapTableStatements());
}

void createAiMemoryTables(Session& session) {
    runAll(session, aiMemoryTableStatements());
}

void createAiTurnTables(Session& session) {
    runAll(session, aiTurnTableStatements());
}

void createCompanionTables(Session& session) {
    runAll(session, companionTableStatements());
}

void createSensitiveClockTriggers(Session& session) {
    runAll(session, sensitiveClockTriggerStatements());
}

void createIndexes(Session& session) {
    runAll(session, indexStatements());
}

void createNoteWriterIndex(Session& session) {
    const auto found = session.select(
        "SELECT COUNT(*) AS n FROM sqlite_master WHERE type = 'table' AND name = 'thoughts'");
    if (!found.empty() && found.front().read<std::int64_t>("n") > 0) {
        session.execute(noteWriterIndexStatement());
    }
}

}  // namespace kestrova::db
