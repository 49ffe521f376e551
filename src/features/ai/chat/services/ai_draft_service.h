// A note the model proposes becomes a draft in the reply's attachments; the note is created only
// when the user saves it, through the draft persistence (the thoughts repository in the app).
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "core/async/task.h"

namespace kestrova::ai {

struct AiNoteDraft {
    std::string id{};
    std::string title{};
    std::string markdown{};
    std::optional<std::int64_t> riverId{};
};

struct AiNoteDraftPreview {
    std::string title{};
    std::string markdown{};
    bool hasContent = false;
};

struct AiDraftCommitResult {
    std::int64_t thoughtId = 0;
};

class AiDraftPersistence {
  public:
    virtual ~AiDraftPersistence() = default;
    virtual Task<std::int64_t> createThought(std::string markdown,
                                             std::optional<std::int64_t> riverId,
                                             std::string title) = 0;
};

class AiDraftService {
  public:
    AiDraftService(std::shared_ptr<AiDraftPersistence> persistence,
                   std::function<std::string()> uuid);

    AiNoteDraft createDraft(std::string_view markdown, std::string_view title,
                            std::optional<std::int64_t> riverId = std::nullopt) const;
    static AiNoteDraftPreview preview(const AiNoteDraft& draft);
    static std::string fallbackTitle(std::string_view markdown);
    // Fails with AiChatStateError "Draft is empty and cannot be committed." for an empty draft.
    Task<AiDraftCommitResult> commit(AiNoteDraft draft) const;

  private:
    std::shared_ptr<AiDraftPersistence> persistence_{};
    std::function<std::string()> uuid_;
};

// "\r\n" → "\n", trimmed.
std::string normalisedDraftMarkdown(std::string_view markdown);

}  // namespace kestrova::ai
