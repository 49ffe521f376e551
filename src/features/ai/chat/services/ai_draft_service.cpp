/*
 * Turns proposed text into a draft value and, on commit, into a stored note. Creating, previewing
 * and committing share one normalisation, so the text shown in a preview is the text that gets
 * saved. Drafts are not kept by the service; the caller holds them and passes them back.
 */
#include "features/ai/chat/services/ai_draft_service.h"

#include "core/text/whitespace.h"
#include "features/ai/chat/application/ai_chat_state_error.h"

namespace kestrova::ai {

// Drops a "\r" only when "\n" follows, so "a\r\nb" becomes "a\nb" and a lone "\r" stays.
std::string normalisedDraftMarkdown(std::string_view markdown) {
    std::string out;
    out.reserve(markdown.size());
    for (std::size_t i = 0; i < markdown.size(); ++i) {
        if (markdown[i] == '\r' && i + 1 < markdown.size() && markdown[i + 1] == '\n') {
            continue;
        }
        out += markdown[i];
    }
    return std::string(text::trim(out));
}

AiDraftService::AiDraftService(std::shared_ptr<AiDraftPersistence> persistence,
                               std::function<std::string()> uuid)
    : persistence_(std::move(persistence)), uuid_(std::move(uuid)) {}

// Without an id source the draft gets an empty id.
AiNoteDraft AiDraftService::createDraft(std::string_view markdown, std::string_view title,
                                        std::optional<std::int64_t> riverId) const {
    return {.id = uuid_ ? uuid_() : std::string(),
            .title = std::string(text::trim(title)),
            .markdown = normalisedDraftMarkdown(markdown),
            .riverId = riverId};
}

// Normalises again because a draft's fields are public and may have changed since it was created.
// A title alone is enough to count as content.
AiNoteDraftPreview AiDraftService::preview(const AiNoteDraft& draft) {
    AiNoteDraftPreview out{.title = std::string(text::trim(draft.title)),
                           .markdown = normalisedDraftMarkdown(draft.markdown)};
    out.hasContent = !out.title.empty() || !out.markdown.empty();
    return out;
}

std::string AiDraftService::fallbackTitle(std::string_view markdown) {
    const std::string_view trimmed = text::trim(markdown);
    if (trimmed.empty()) {
        return "Untitled draft";
    }
    // With no line break, find gives npos and substr takes the whole text. "# Plan\nBuy milk"
    // gives "# Plan", heading mark included.
    return std::string(text::trim(trimmed.substr(0, trimmed.find('\n'))));
}

Task<AiDraftCommitResult> AiDraftService::commit(AiNoteDraft draft) const {
    const AiNoteDraftPreview shown = preview(draft);
    if (!shown.hasContent) {
        throw AiChatStateError("Draft is empty and cannot be committed.");
    }
    // An empty title here means the markdown is not empty, since the content check has passed, so
    // the fallback yields its first line rather than "Untitled draft".
    std::string title = shown.title.empty() ? fallbackTitle(shown.markdown) : shown.title;
    Task<std::int64_t> create =
        persistence_->createThought(shown.markdown, draft.riverId, std::move(title));
    const std::int64_t id = co_await std::move(create);
    co_return AiDraftCommitResult{id};
}

}  // namespace kestrova::ai
