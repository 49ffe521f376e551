// Where the note library gets everything it knows about notes: the turn's index, search hits
// and a note's text. The database implements it for a live turn; a restored checkpoint
// implements it over its saved index only.
#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "core/async/task.h"
#include "features/ai/harness/library/ai_note_index.h"

namespace kestrova::ai {

struct AiNoteSearchHit {
    std::int64_t noteId = 0;
    std::string snippet;  // empty when the hit carries none
};

class AiNoteSource {
  public:
    virtual ~AiNoteSource() = default;
    virtual Task<std::shared_ptr<const AiNoteIndex>> loadIndex() = 0;
    // Best first.
    virtual Task<std::vector<AiNoteSearchHit>> search(std::string query, int limit) = 0;
    // None when the note does not exist or is not visible.
    virtual Task<std::optional<std::string>> noteText(std::int64_t noteId) = 0;
};

// Serves a restored index: validating a saved turn never reaches the notes.
class AiCheckpointNoteSource final : public AiNoteSource {
  public:
    explicit AiCheckpointNoteSource(std::shared_ptr<const AiNoteIndex> index)
        : index_(std::move(index)) {}
    Task<std::shared_ptr<const AiNoteIndex>> loadIndex() override;
    Task<std::vector<AiNoteSearchHit>> search(std::string query, int limit) override;
    Task<std::optional<std::string>> noteText(std::int64_t noteId) override;

  private:
    std::shared_ptr<const AiNoteIndex> index_;
};

}  // namespace kestrova::ai
