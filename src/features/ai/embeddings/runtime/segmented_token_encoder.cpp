/*
 * Turns text into token ids piece by piece and cuts the result to a limit. The encoder splits a
 * text into line segments and asks its callback only for segments it has not cached. The capping
 * step encodes the full text, wraps the kept ids and, after a cut, encodes ever different prefixes
 * to find how much text fits. These probes go through the same cache, so unchanged lines cost a
 * lookup.
 */
#include "features/ai/embeddings/runtime/segmented_token_encoder.h"

#include <algorithm>

#include "core/text/graphemes.h"

namespace kestrova::embeddings {

SegmentedTokenEncoder::SegmentedTokenEncoder(EncodeSegment encodeSegment,
                                             std::size_t maxCachedSegments)
    : encodeSegment_(std::move(encodeSegment)), maxCached_(maxCachedSegments) {}

std::vector<std::int32_t> SegmentedTokenEncoder::encode(std::string_view text) {
    std::vector<std::int32_t> ids;
    std::size_t start = 0;
    while (start < text.size()) {
        // A segment runs until newline and other characters change places: "ab\n\ncd" gives "ab",
        // "\n\n" and "cd". Empty text gives no ids.
        const bool newline = text[start] == '\n';
        std::size_t end = start;
        while (end < text.size() && (text[end] == '\n') == newline) {
            ++end;
        }
        std::string segment(text.substr(start, end - start));
        start = end;
        auto found = cache_.find(segment);
        if (found == cache_.end()) {
            // Bounded by starting over, not by evicting one entry at a time.
            if (cache_.size() >= maxCached_) {
                cache_.clear();
            }
            // Encoding comes before the insert, so a callback that throws leaves no entry behind.
            auto encoded =
                std::make_shared<const std::vector<std::int32_t>>(encodeSegment_(segment));
            found = cache_.emplace(std::move(segment), std::move(encoded)).first;
        }
        ids.insert(ids.end(), found->second->begin(), found->second->end());
    }
    return ids;
}

namespace {

std::string_view headEndingWith(std::string_view text, std::string_view opening,
                                std::string_view closing) {
    if (text.substr(0, opening.size()) != opening) {
        return {};
    }
    // The first closing after the opening is the shortest match.
    const std::size_t at = text.find(closing, opening.size());
    // A closing found beyond the first line does not count. For "title: A | text: B" it is found
    // at 8 and is 9 long, so the head is the first 17 bytes.
    const std::size_t lineEnd = text.find('\n');
    if (at == std::string_view::npos || (lineEnd != std::string_view::npos && lineEnd < at)) {
        return {};
    }
    return text.substr(0, at + closing.size());
}

}  // namespace

std::string_view promptHead(std::string_view text) {
    if (auto head = headEndingWith(text, "title: ", " | text: "); !head.empty()) {
        return head;
    }
    return headEndingWith(text, "task: ", " | query: ");
}

EmbeddingTokens tokenizeCapped(SegmentedTokenEncoder& encoder, std::string_view text, int maxTokens,
                               std::int32_t beginId, std::int32_t endId) {
    // Two places go to the begin and end ids; max keeps a small maxTokens from wrapping to a huge
    // size. With 512 the limit is 510, so a text of 600 ids yields 512 ids and a tokenCount of
    // 602.
    const auto limit = static_cast<std::size_t>(std::max(maxTokens - 2, 0));
    const std::vector<std::int32_t> full = encoder.encode(text);
    EmbeddingTokens out;
    out.truncated = full.size() > limit;
    out.tokenCount = static_cast<std::int64_t>(full.size()) + 2;
    out.ids.reserve(std::min(full.size(), limit) + 2);
    out.ids.push_back(beginId);
    out.ids.insert(out.ids.end(), full.begin(),
                   full.begin() + static_cast<std::ptrdiff_t>(std::min(full.size(), limit)));
    out.ids.push_back(endId);
    if (out.truncated) {
        const std::string_view head = promptHead(text);
        const std::vector<std::string> body = search::graphemes(text.substr(head.size()));
        // The largest count of leading clusters whose encoding with the head still fits.
        std::size_t low = 0;
        std::size_t high = body.size();
        while (low < high) {
            // Rounding up makes low = mid advance; with low 0 and high 1, rounding down would loop
            // forever. With 5 clusters of which 3 fit, the probes are 3 and 4, and low ends at 3.
            // The search takes longer prefixes to need no fewer ids. If no probe fits, the result
            // is 0.
            const std::size_t mid = (low + high + 1) / 2;
            std::string probe(head);
            for (std::size_t i = 0; i < mid; ++i) {
                probe += body[i];
            }
            if (encoder.encode(probe).size() > limit) {
                high = mid - 1;
            } else {
                low = mid;
            }
        }
        out.keptCharacters = static_cast<int>(low);
    }
    return out;
}

}  // namespace kestrova::embeddings
