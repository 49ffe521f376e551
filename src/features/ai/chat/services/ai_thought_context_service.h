// Which of the notes in front of the user (attached by hand, open in the desktop editor) a
// reply takes as its subject: sensitive ones are left out (and named) unless the chat may read
// them, and the walk stops once 16,000 characters of note text are spent (6,000 per body).
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "core/async/task.h"
#include "features/ai/chat/application/ai_chat_session_ports.h"
#include "features/ai/chat/models/ai_chat_workspace_context.h"

namespace kestrova::db {
class AppDatabase;
}

namespace kestrova::ai {

struct AiThoughtContextResult {
    std::vector<std::int64_t> thoughtIds{};
    std::vector<std::string> leftOutLabels{};
};

// One note as the query reads it.
struct AiThoughtContextRow {
    std::int64_t id = 0;
    std::string title{};
    std::string content{};
    bool sensitive = false;
};

class AiThoughtContextService {
  public:
    static constexpr std::size_t kBudget = 16000;
    static constexpr std::size_t kPerNote = 6000;

    explicit AiThoughtContextService(std::shared_ptr<db::AppDatabase> database)
        : database_(std::move(database)) {}

    Task<AiThoughtContextResult> resolve(std::vector<AiThoughtContextEntry> entries,
                                         bool includeSensitive) const;
    // The walk over rows already read (the budget rule, apart from the query).
    static AiThoughtContextResult walk(const std::vector<AiThoughtContextEntry>& entries,
                                       const std::vector<AiThoughtContextRow>& rows,
                                       bool includeSensitive);

  private:
    std::shared_ptr<db::AppDatabase> database_{};
};

class AiTaskSessionNotifier;

// The context step at the start of a reply: the candidates (notes attached by hand first, then
// the notes open in the desktop editor that are not attached), resolved within the sensitive
// scope, with the progress items of the conversation's task session and the notice for
// left-out sensitive notes.
struct AiTurnContextStep {
    std::vector<AiThoughtContextEntry> manual{};
    AiChatWorkspaceContext workspace{};
    // The label of an open note ("Thought <id>" when none).
    std::function<std::string(std::int64_t id)> labelOf{};
    AiTaskSessionNotifier* session = nullptr;
    std::string requestSummary{};
    // Empty once the controller is disposed.
    std::function<void(const std::string& message)> notice{};
};
std::vector<AiThoughtContextEntry> turnContextEntries(const AiTurnContextStep& step);
Task<std::vector<std::int64_t>> resolveTurnContext(const AiThoughtContextService& service,
                                                   AiTurnContextStep step, bool includeSensitive);

// The controller's notices for left-out sensitive notes (singular for one).
std::string leftOutSensitiveNotice(std::size_t count);
std::string leftOutSensitiveDetails(const std::vector<std::string>& labels);

}  // namespace kestrova::ai
