// The tokenizer's text side: encoding by line segments with a bounded cache, and the cap that
// keeps the begin id, the first (limit - 2) ids and the end id of a text, counting how many
// characters after its prompt head still fit when it has to cut.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

namespace kestrova::embeddings {

struct EmbeddingTokens {
    std::vector<std::int32_t> ids;  // begin id, kept ids, end id
    std::int64_t tokenCount = 0;    // ids of the whole text plus 2
    bool truncated = false;
    std::optional<int> keptCharacters;  // grapheme clusters after the prompt head, when cut
    bool operator==(const EmbeddingTokens&) const = default;
};

class SegmentedTokenEncoder {
  public:
    using EncodeSegment = std::function<std::vector<std::int32_t>(std::string_view)>;
    static constexpr std::size_t kMaxCachedSegments = 20000;

    explicit SegmentedTokenEncoder(EncodeSegment encodeSegment,
                                   std::size_t maxCachedSegments = kMaxCachedSegments);

    // Runs of line feeds and runs of everything else are encoded apart and cached whole.
    std::vector<std::int32_t> encode(std::string_view text);
    std::size_t cachedSegments() const { return cache_.size(); }

  private:
    EncodeSegment encodeSegment_;
    std::size_t maxCached_;
    std::unordered_map<std::string, std::shared_ptr<const std::vector<std::int32_t>>> cache_;
};

// "title: … | text: " or "task: … | query: " at the very start, shortest within the first line;
// empty when the text has neither.
std::string_view promptHead(std::string_view text);

// The capped tokenization of one text: at most maxTokens ids with the begin and end ids.
EmbeddingTokens tokenizeCapped(SegmentedTokenEncoder& encoder, std::string_view text, int maxTokens,
                               std::int32_t beginId, std::int32_t endId);

}  // namespace kestrova::embeddings
