// Earlier chats for the model: the most recent ones, a search of their messages with a small
// query language (phrases, OR, NOT) turned into bound LIKE conditions, and one chat read page
// by page. Chats that cite sensitive notes stay out of reach without sensitive access.
#pragma once

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "core/async/task.h"
#include "core/time/date_time.h"
#include "db/query/database.h"
#include "features/ai/harness/tools/ai_function_budget.h"

namespace kestrova::ai {

struct AiSessionTerm {
    std::string text;
    bool negated = false;
};

struct AiSessionQuery {
    std::vector<std::vector<AiSessionTerm>> groups;
    bool empty() const { return groups.empty(); }
    static AiSessionQuery parse(std::string_view text);
};

// "%<term>%" with "\", "%" and "_" escaped for LIKE ... ESCAPE '\'.
std::string likePattern(std::string_view term);

struct AiSessionSummary {
    std::string sessionId;
    std::optional<std::string> title;
    DateTime updatedAt;
    int messageCount = 0;
    std::string preview;
};

struct AiSessionMessage {
    std::int64_t id = 0;
    int number = 0;
    std::string role;
    std::string content;
    DateTime createdAt;
};

struct AiSessionChat {
    std::optional<std::string> title;
    std::vector<AiSessionMessage> messages;
};

struct AiSessionHit {
    std::string sessionId;
    std::optional<std::string> title;
    DateTime updatedAt;
    AiSessionMessage match;
    std::vector<AiSessionMessage> window;
    int messageCount = 0;
    int matchCount = 0;
};

class AiDatabaseSessionSource {
  public:
    static constexpr int kSearchRows = 400;

    AiDatabaseSessionSource(std::shared_ptr<db::Database> database,
                            std::string currentConversationId, bool includeSensitive)
        : database_(std::move(database)),
          currentConversationId_(std::move(currentConversationId)),
          includeSensitive_(includeSensitive) {}

    Task<std::vector<AiSessionSummary>> recent(int limit);
    Task<std::vector<AiSessionHit>> search(AiSessionQuery query, int limit,
                                           std::optional<bool> newestFirst);
    Task<std::optional<AiSessionChat>> read(std::string sessionId);
    // Sync ids resolve to notes in any deleted state, and a note counts as sensitive when an
    // insight above it is, so a chat citing a since-deleted sensitive note stays hidden.
    Task<bool> citesSensitiveNotes(std::vector<std::string> contents);

  private:
    std::shared_ptr<db::Database> database_;
    std::string currentConversationId_;
    bool includeSensitive_;
};

// The session_search handler (its definition is the turn's function contract).
Task<Json> sessionSearch(std::shared_ptr<AiDatabaseSessionSource> source, Json arguments);
// The snippet of a hit around the first term it holds.
std::string sessionSnippet(std::string_view content, const AiSessionQuery& query);

}  // namespace kestrova::ai
