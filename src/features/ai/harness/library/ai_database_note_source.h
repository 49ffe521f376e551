// The note source of a live turn: the index from two queries over the local database (the
// visible folders, then the visible notes), search through the hybrid note search, and note
// texts through the notes repository, all under the conversation's archived and sensitive
// settings.
#pragma once

#include <functional>
#include <memory>

#include "db/gen/thoughts.h"
#include "db/query/database.h"
#include "features/ai/harness/library/ai_note_source.h"
#include "features/ai/retrieval/services/ai_hybrid_retrieval_service.h"

namespace kestrova::ai {

using AiThoughtLoader = std::function<Task<std::optional<db::Thought>>(std::int64_t id)>;

struct AiDatabaseNoteSourceOptions {
    std::shared_ptr<db::Database> database;
    bool includeArchived = false;
    bool includeSensitive = false;
    AiThoughtLoader loadThought;
    std::shared_ptr<retrieval::AiTextSearchServiceBase> searchService;
};

class AiDatabaseNoteSource final : public AiNoteSource {
  public:
    explicit AiDatabaseNoteSource(AiDatabaseNoteSourceOptions options);

    Task<std::shared_ptr<const AiNoteIndex>> loadIndex() override;
    Task<std::vector<AiNoteSearchHit>> search(std::string query, int limit) override;
    Task<std::optional<std::string>> noteText(std::int64_t noteId) override;

    // The two queries, for the benchmark's bare baseline.
    static std::string folderQuery();
    static std::string noteQuery(bool includeSensitive, bool includeArchived);

  private:
    AiDatabaseNoteSourceOptions options_;
};

// An index entry's title: the title trimmed, else the first 8 words of the preview, else
// "Untitled".
std::string noteEntryTitle(const std::optional<std::string>& title,
                           const std::optional<std::string>& preview);

}  // namespace kestrova::ai
