// The full-text index of notes, `thoughts_fts`: an FTS5 table whose content lives in `thoughts`
// (the note id is its row id). It holds exactly the live notes, those whose `deleted` is 0 or
// NULL, and three triggers keep it current as titles, bodies, previews, folders and the
// tombstone flag change. These helpers make, drop, refill and check it; all run on the
// database's worker (inside Database::run or the open callbacks).
#pragma once

#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace kestrova::db {

class Session;

inline constexpr std::string_view kThoughtsFtsTable = "thoughts_fts";
inline constexpr std::string_view kThoughtsFtsTokenizer = "unicode61 remove_diacritics 2";

// The FTS table, then its insert, delete and update triggers (thoughts_fts_ai, _ad, _au).
const std::vector<std::string>& ftsObjectStatements();
// The three triggers, then the table, each with IF EXISTS.
const std::vector<std::string>& ftsDropStatements();

// The next three never throw: a failing statement ends the step, is written to the debug log and
// the step returns false. Stopping at the first failure matters for creation: triggers made
// without their table would make every later write to `thoughts` fail.
bool createFtsObjects(Session& session) noexcept;
bool dropFtsObjects(Session& session) noexcept;
// Empties the index and fills it again from the live notes.
bool rebuildFtsIndex(Session& session) noexcept;

// Drop, create and refill, in that order; never throws.
void rebuildFtsObjects(Session& session) noexcept;

// The refill the local wipe runs once the tables are empty. It takes only live notes, unlike
// FTS5's own 'rebuild', so tombstones that survived a partial wipe never enter the index (their
// later deletion would otherwise leave stale words behind). Errors are ignored.
void rebuildFullTextIndex(Session& session) noexcept;

// The index's own tokenizer, for deciding whether a changed text changes the index: FTS5 stores
// each note's tokens and their positions, not its text, so two texts with the same token sequence
// (a note's markdown and the plain text derived from it, say) give the same entry.
class FtsTokenizer {
  public:
    // The tokenizer `thoughts_fts` is made with. Throws std::runtime_error when this SQLite has
    // no FTS5 or the tokenizer cannot be made.
    explicit FtsTokenizer(Session& session);
    ~FtsTokenizer();
    FtsTokenizer(const FtsTokenizer&) = delete;
    FtsTokenizer& operator=(const FtsTokenizer&) = delete;

    std::vector<std::string> tokens(std::string_view text) const;
    bool sameTokens(std::string_view a, std::string_view b) const;

  private:
    struct State;
    std::unique_ptr<State> state_;
};

// Turns the connection's triggers off for its lifetime and on again after it, also when the
// scope ends by an exception. A statement prepared inside the scope is compiled without its
// triggers: run only statements of the scope's own text inside it.
class TriggersOff {
  public:
    explicit TriggersOff(Session& session);
    ~TriggersOff();
    TriggersOff(const TriggersOff&) = delete;
    TriggersOff& operator=(const TriggersOff&) = delete;

  private:
    Session& session_;
};

}  // namespace kestrova::db
