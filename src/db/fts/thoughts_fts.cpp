/*
 * Holds the SQL for the full-text index over `thoughts` and the code that runs it, plus a
 * tokenizer that splits text as the index does. The statement lists are data: runLogged carries
 * them out for create, drop and refill, and rebuildFtsObjects chains those three. FtsTokenizer
 * takes its functions from the FTS5 inside the given connection, so it can answer questions about
 * index entries without reading the index. TriggersOff is a separate scope guard over the
 * connection's trigger switch.
 */
#include "db/fts/thoughts_fts.h"

#include <sqlite3.h>

#include <exception>
#include <stdexcept>

#include "core/log/debug_log.h"
#include "db/query/errors.h"
#include "db/query/session.h"

namespace kestrova::db {
namespace {

// Runs the statements in order; the first failure ends the run, is logged under `failureMessage`
// and gives false.
bool runLogged(Session& session, const std::vector<std::string>& statements,
               std::string_view failureMessage) noexcept {
    try {
        // Nothing here rolls back: statements that ran before a failing one keep their effect.
        for (const std::string& statement : statements) {
            session.execute(statement);
        }
        return true;
    } catch (...) {
        debugLog(failureMessage, {}, std::current_exception());
        return false;
    }
}

// 'delete-all' empties the index without reading `thoughts`, which FTS5 permits because this table
// keeps its content elsewhere. It has to come first: inserting a row id that is already indexed
// would add its words a second time.
const std::vector<std::string>& refillStatements() {
    static const std::vector<std::string> statements = {
        "INSERT INTO thoughts_fts(thoughts_fts) VALUES('delete-all');",
        "INSERT INTO thoughts_fts(rowid, title, body_plaintext, preview, river_id) "
        "SELECT id, title, body_plaintext, preview, river_id FROM thoughts "
        "WHERE COALESCE(deleted, 0) = 0;",
    };
    return statements;
}

}  // namespace

// The update trigger needs both guarded statements. When `deleted` goes from 0 to 1 only the
// 'delete' runs and the note leaves the index; from 1 to 0 only the insert runs; from 0 to 0 the
// old entry is replaced; from 1 to 1 neither does anything. Removal comes before insertion because
// both normally use the same row id. An update that sets none of the listed columns does not fire
// it.
const std::vector<std::string>& ftsObjectStatements() {
    // The 'delete' command must repeat exactly the values that were indexed, so every trigger
    // passes the same five columns, and a tombstoned note (never indexed) issues none.
    static const std::vector<std::string> statements = {
        R"(CREATE VIRTUAL TABLE IF NOT EXISTS thoughts_fts USING fts5(
  title,
  body_plaintext,
  preview,
  river_id UNINDEXED,
  content='thoughts',
  content_rowid='id',
  tokenize='unicode61 remove_diacritics 2'
);)",
        R"(CREATE TRIGGER IF NOT EXISTS thoughts_fts_ai AFTER INSERT ON thoughts
WHEN COALESCE(new.deleted, 0) = 0
BEGIN
  INSERT INTO thoughts_fts(rowid, title, body_plaintext, preview, river_id)
  VALUES (new.id, new.title, new.body_plaintext, new.preview, new.river_id);
END;)",
        R"(CREATE TRIGGER IF NOT EXISTS thoughts_fts_ad AFTER DELETE ON thoughts
WHEN COALESCE(old.deleted, 0) = 0
BEGIN
  INSERT INTO thoughts_fts(thoughts_fts, rowid, title, body_plaintext, preview, river_id)
  VALUES ('delete', old.id, old.title, old.body_plaintext, old.preview, old.river_id);
END;)",
        R"(CREATE TRIGGER IF NOT EXISTS thoughts_fts_au
AFTER UPDATE OF title, body_plaintext, preview, river_id, deleted ON thoughts
BEGIN
  INSERT INTO thoughts_fts(thoughts_fts, rowid, title, body_plaintext, preview, river_id)
  SELECT 'delete', old.id, old.title, old.body_plaintext, old.preview, old.river_id
  WHERE COALESCE(old.deleted, 0) = 0;
  INSERT INTO thoughts_fts(rowid, title, body_plaintext, preview, river_id)
  SELECT new.id, new.title, new.body_plaintext, new.preview, new.river_id
  WHERE COALESCE(new.deleted, 0) = 0;
END;)",
    };
    return statements;
}

// Triggers go before the table, so a run that stops midway cannot leave a trigger that writes to a
// missing table.
const std::vector<std::string>& ftsDropStatements() {
    static const std::vector<std::string> statements = {
        "DROP TRIGGER IF EXISTS thoughts_fts_ai;",
        "DROP TRIGGER IF EXISTS thoughts_fts_ad;",
        "DROP TRIGGER IF EXISTS thoughts_fts_au;",
        "DROP TABLE IF EXISTS thoughts_fts;",
    };
    return statements;
}

bool createFtsObjects(Session& session) noexcept {
    return runLogged(session, ftsObjectStatements(), "\u26A0\uFE0F Unable to create FTS objects: ");
}

bool dropFtsObjects(Session& session) noexcept {
    return runLogged(session, ftsDropStatements(), "\u26A0\uFE0F Unable to drop FTS objects: ");
}

bool rebuildFtsIndex(Session& session) noexcept {
    return runLogged(session, refillStatements(), "\u26A0\uFE0F Unable to rebuild FTS index: ");
}

// The three results are ignored on purpose of order alone: creation uses IF NOT EXISTS and the
// refill empties the index first, so both can also run over objects that a failed drop left
// behind.
void rebuildFtsObjects(Session& session) noexcept {
    dropFtsObjects(session);
    createFtsObjects(session);
    rebuildFtsIndex(session);
}

void rebuildFullTextIndex(Session& session) noexcept {
    try {
        // A failed 'delete-all' leaves the loop before the insert, so a full index is not filled
        // twice.
        for (const std::string& statement : refillStatements()) {
            session.execute(statement);
        }
    } catch (...) {
        // The wipe goes on without the index; the next upgrade or rebuild restores it.
    }
}

// Defined here so that the header needs no SQLite types. `api` is a copy of the tokenizer's
// function table, and `tokenizer` stays null until xCreate has made one.
struct FtsTokenizer::State {
    fts5_tokenizer api{};
    Fts5Tokenizer* tokenizer = nullptr;
};

namespace {

// FTS5 hands out its API through SQL: the function fts5() writes the address into the pointer
// bound under the type name "fts5_api_ptr". Without FTS5 the prepare fails, `api` stays null and
// finalizing the null statement does nothing.
fts5_api* fts5Of(sqlite3* db) {
    fts5_api* api = nullptr;
    sqlite3_stmt* statement = nullptr;
    if (sqlite3_prepare_v2(db, "SELECT fts5(?1)", -1, &statement, nullptr) == SQLITE_OK) {
        sqlite3_bind_pointer(statement, 1, static_cast<void*>(&api), "fts5_api_ptr", nullptr);
        sqlite3_step(statement);
    }
    sqlite3_finalize(statement);
    return api;
}

int collect(void* context, int flags, const char* token, int size, int, int) {
    // A colocated token is a synonym at the same position; unicode61 gives none, but if one
    // came it would change the entry all the same.
    auto* out = static_cast<std::vector<std::string>*>(context);
    out->emplace_back((flags & FTS5_TOKEN_COLOCATED) != 0 ? "\x01" : "");
    // The token is not null-terminated, so its size must be passed. The two unnamed arguments are
    // byte offsets in the source text; leaving them out is what makes spacing and punctuation
    // irrelevant to a comparison.
    out->back().append(token, static_cast<std::size_t>(size));
    return SQLITE_OK;
}

}  // namespace

FtsTokenizer::FtsTokenizer(Session& session) : state_(std::make_unique<State>()) {
    fts5_api* api = fts5Of(session.handle());
    if (api == nullptr) {
        throw std::runtime_error("FTS5 is not available");
    }
    // kThoughtsFtsTokenizer: "unicode61 remove_diacritics 2".
    void* context = nullptr;
    if (api->xFindTokenizer(api, "unicode61", &context, &state_->api) != SQLITE_OK) {
        throw std::runtime_error("the unicode61 tokenizer is not available");
    }
    // Ties the arguments below to the constant, so changing the constant stops the build until
    // they follow. The CREATE VIRTUAL TABLE text spells out the same setting and must change with
    // them.
    static_assert(kThoughtsFtsTokenizer == "unicode61 remove_diacritics 2");
    const char* arguments[] = {"remove_diacritics", "2"};
    if (state_->api.xCreate(context, arguments, 2, &state_->tokenizer) != SQLITE_OK) {
        throw std::runtime_error("the unicode61 tokenizer could not be made");
    }
}

FtsTokenizer::~FtsTokenizer() {
    if (state_->tokenizer != nullptr) {
        state_->api.xDelete(state_->tokenizer);
    }
}

std::vector<std::string> FtsTokenizer::tokens(std::string_view text) const {
    std::vector<std::string> out;
    // The DOCUMENT flag asks for the tokens FTS5 would take when indexing a text, as opposed to
    // those for a query.
    const int rc = state_->api.xTokenize(state_->tokenizer, &out, FTS5_TOKENIZE_DOCUMENT,
                                         text.data(), static_cast<int>(text.size()), collect);
    if (rc != SQLITE_OK) {
        throw std::runtime_error("the full-text tokenizer failed");
    }
    return out;
}

// Order and count matter as well as the words: "Café!" and "cafe" both give one token, "cafe", and
// match, while "a b" and "b a" do not.
bool FtsTokenizer::sameTokens(std::string_view a, std::string_view b) const {
    return tokens(a) == tokens(b);
}

TriggersOff::TriggersOff(Session& session) : session_(session) {
    // The switch covers the whole connection, so an update of `thoughts` inside the scope also
    // skips thoughts_fts_au and the index keeps its old entry.
    sqlite3_db_config(session_.handle(), SQLITE_DBCONFIG_ENABLE_TRIGGER, 0, nullptr);
}

TriggersOff::~TriggersOff() {
    // Sets the switch to 1 whatever it was before, so scopes must not be nested: the end of an
    // inner one would turn triggers on for the rest of the outer.
    sqlite3_db_config(session_.handle(), SQLITE_DBCONFIG_ENABLE_TRIGGER, 1, nullptr);
}

}  // namespace kestrova::db
