/*
 * Cuts a structured document into chunks that fit the token budget together with a prefix of
 * titles. ChunkRun walks the blocks in order: place() gathers neighbours in pending_ while they
 * fit, flush() turns them into a chunk, and emit() takes oversized blocks and headings that stand
 * alone. A heading is not written at once; its trail and start offset pass to the body that
 * follows. Headings that no chunk mentions are added last, and then the chunks are sorted and
 * numbered.
 */
#include "features/ai/retrieval/chunking/ai_chunker.h"

#include <algorithm>
#include <set>

#include "core/text/regex.h"
#include "core/text/utf.h"
#include "core/text/whitespace.h"
#include "features/ai/retrieval/chunking/chunk_splitter.h"

namespace kestrova::retrieval {
namespace {

// addMissingHeadings() splits prefixes on this same string, so joining and splitting must keep
// sharing it.
constexpr std::string_view kJoiner = " \xE2\x80\xBA ";

std::string joinTitles(const std::vector<std::string>& titles) {
    std::string out;
    for (std::size_t i = 0; i < titles.size(); ++i) {
        if (i > 0) {
            out += kJoiner;
        }
        out += titles[i];
    }
    return out;
}

bool isStandalone(BlockKind kind) {
    return kind == BlockKind::codeBlock || kind == BlockKind::tableRow;
}

// Good for one run, since run() moves the chunks out. The document is held by reference and
// pending_ points into its blocks, so it has to outlive the run.
class ChunkRun {
  public:
    ChunkRun(const StructuredDocument& document, std::string title)
        : document_(document), title_(std::move(title)) {}

    std::vector<AiChunk> run() {
        const std::size_t sourceLength = text::utf16Length(document_.source);
        if (document_.blocks.empty()) {
            if (title_.empty()) {
                return {};
            }
            AiChunk only;
            only.text = title_;
            only.endOffset = sourceLength;
            return {only};
        }
        for (const DocumentBlock& block : document_.blocks) {
            place(block);
        }
        flush();
        // pendingStart_ is still set here only when the last heading had no body after it. That
        // heading becomes a chunk of its own, reaching to the end of the source.
        if (pendingStart_ && !currentTrail_.empty()) {
            std::vector<std::string> parent(currentTrail_.begin(), currentTrail_.end() - 1);
            emit(currentTrail_.back(), BlockKind::heading, currentTrail_, prefixFor(parent),
                 *pendingStart_, std::max(sourceLength, *pendingStart_ + 1), true);
        }
        addMissingHeadings();
        // The missing headings were appended at the end, so they are moved to their places by
        // offset. A stable sort keeps a body chunk before a heading chunk with the same start.
        // Numbering has to wait for this.
        std::stable_sort(chunks_.begin(), chunks_.end(), [](const AiChunk& a, const AiChunk& b) {
            return a.startOffset < b.startOffset;
        });
        for (std::size_t i = 0; i < chunks_.size(); ++i) {
            chunks_[i].index = static_cast<int>(i);
        }
        return std::move(chunks_);
    }

  private:
    void place(const DocumentBlock& block) {
        if (block.kind == BlockKind::heading) {
            // Closes the previous section's chunk, so the blocks in pending_ share one trail.
            flush();
            currentTrail_ = block.headingPath;
            currentTrail_.push_back(block.text);
            pendingStart_ = block.start;
            return;
        }
        const bool standalone = isStandalone(block.kind);
        if (standalone) {
            flush();
            if (!pendingStart_) {
                pendingStart_ = block.start;
            }
        }
        std::vector<const DocumentBlock*> with = pending_;
        with.push_back(&block);
        if (fitsWith(with, currentTrail_)) {
            pending_ = std::move(with);
            pendingTrail_ = currentTrail_;
            if (standalone) {
                flush();
            }
            return;
        }
        // With A and B pending and C too much, A and B become a chunk and C starts the next one.
        // If nothing was pending, a heading's start offset survives the flush and is used for C.
        flush();
        pendingTrail_ = currentTrail_;
        if (fitsWith({&block}, currentTrail_)) {
            pending_ = {&block};
            if (!pendingStart_) {
                pendingStart_ = block.start;
            }
            if (standalone) {
                flush();
            }
            return;
        }
        emit(block.text, block.kind, currentTrail_, prefixFor(currentTrail_),
             pendingStart_.value_or(block.start), block.end, false);
        // The offset is used up; left set, it would also become the start of the next chunk.
        pendingStart_.reset();
    }

    // Tries shorter and shorter prefixes until one fits kPrefixBudget. With title Guide and trail
    // Setup, Linux these are all three, then Guide and Linux, then Guide alone, then as many
    // leading words of the title as fit. Without a title the last step gives an empty prefix.
    std::string prefixFor(const std::vector<std::string>& trail) const {
        std::vector<std::vector<std::string>> candidates;
        std::vector<std::string> all;
        if (!title_.empty()) {
            all.push_back(title_);
        }
        all.insert(all.end(), trail.begin(), trail.end());
        candidates.push_back(all);
        if (!trail.empty()) {
            std::vector<std::string> nearest;
            if (!title_.empty()) {
                nearest.push_back(title_);
            }
            nearest.push_back(trail.back());
            candidates.push_back(nearest);
        }
        if (!title_.empty()) {
            candidates.push_back({title_});
        }
        for (const auto& candidate : candidates) {
            const std::string joined = joinTitles(candidate);
            if (joined.empty() ||
                EstimatedTokenBudget::estimate(joined) <= EstimatedTokenBudget::kPrefixBudget) {
                return joined;
            }
        }
        // Never destroyed: an index job can still be on the database worker at exit.
        static const text::Regex& spaces = *new text::Regex("\\s+");
        std::string kept;
        for (const auto& word : spaces.split(title_)) {
            if (word.empty()) {
                continue;
            }
            const std::string next = kept.empty() ? word : kept + " " + word;
            if (EstimatedTokenBudget::estimate(next) > EstimatedTokenBudget::kPrefixBudget) {
                break;
            }
            kept = next;
        }
        return kept;
    }

    static std::string joinBlocks(const std::vector<const DocumentBlock*>& blocks) {
        std::string out;
        for (std::size_t i = 0; i < blocks.size(); ++i) {
            if (i > 0) {
                out += '\n';
            }
            out += blocks[i]->text;
        }
        return out;
    }

    // The prefix counts against the budget too, so the same blocks can fit under a short trail and
    // not under a long one.
    bool fitsWith(const std::vector<const DocumentBlock*>& blocks,
                  const std::vector<std::string>& trail) const {
        return EstimatedTokenBudget::fits(prefixedText(prefixFor(trail), joinBlocks(blocks)));
    }

    void flush() {
        // Leaves pendingStart_ alone, which may hold the start of a heading still waiting for its
        // body.
        if (pending_.empty()) {
            return;
        }
        AiChunk chunk;
        chunk.text = joinBlocks(pending_);
        chunk.prefix = prefixFor(pendingTrail_);
        // A document titled Notes whose chunk reads just Notes would otherwise carry the same
        // words twice.
        if (text::trim(chunk.prefix) == text::trim(chunk.text)) {
            chunk.prefix.clear();
        }
        chunk.headingPath = pendingTrail_;
        chunk.startOffset = pendingStart_.value_or(pending_.front()->start);
        chunk.endOffset = pending_.back()->end;
        chunks_.push_back(std::move(chunk));
        pending_.clear();
        pendingStart_.reset();
    }

    void emit(const std::string& text, BlockKind kind, const std::vector<std::string>& trail,
              const std::string& prefix, std::size_t start, std::size_t end, bool headingOnly) {
        if (text.empty()) {
            return;
        }
        if (EstimatedTokenBudget::fits(prefixedText(prefix, text))) {
            // The end is raised to at least start + 1, so the range is never empty. The index 0 is
            // replaced in run().
            chunks_.push_back(
                {0, prefix, text, trail, start, std::max(end, start + 1), 0, headingOnly});
            return;
        }
        for (auto& piece : splitOversizedText(text, kind, prefix, start, end)) {
            chunks_.push_back({0, prefix, std::move(piece.text), trail, piece.start, piece.end,
                               piece.overlapCharacters, headingOnly});
        }
    }

    // Runs after the other chunks are made, because it collects the titles they mention. A heading
    // without a body is covered if it shows in the prefix of a deeper section, but not if that
    // prefix was shortened past it. Titles are compared by trimmed text alone, so of several
    // headings with the same text at most one is added.
    void addMissingHeadings() {
        std::set<std::string> covered;
        for (const auto& chunk : chunks_) {
            std::string_view rest = chunk.prefix;
            while (!rest.empty()) {
                const std::size_t at = rest.find(kJoiner);
                covered.emplace(text::trim(rest.substr(0, at)));
                rest = at == std::string_view::npos ? std::string_view()
                                                    : rest.substr(at + kJoiner.size());
            }
            if (chunk.isHeadingOnly) {
                covered.emplace(text::trim(chunk.text));
            }
        }
        for (const DocumentBlock& block : document_.blocks) {
            if (block.kind != BlockKind::heading) {
                continue;
            }
            const std::string title(text::trim(block.text));
            if (!covered.insert(title).second) {
                continue;
            }
            std::vector<std::string> trail = block.headingPath;
            trail.push_back(block.text);
            emit(block.text, BlockKind::heading, trail, prefixFor(block.headingPath), block.start,
                 block.end, true);
        }
    }

    const StructuredDocument& document_;
    std::string title_;
    std::vector<AiChunk> chunks_;
    std::vector<const DocumentBlock*> pending_;
    std::vector<std::string> pendingTrail_;
    std::optional<std::size_t> pendingStart_;
    std::vector<std::string> currentTrail_;
};

}  // namespace

std::vector<AiChunk> AiChunker::chunk(const StructuredDocument& document,
                                      const std::optional<std::string>& title) const {
    // A title of whitespace alone counts as none.
    return ChunkRun(document, title ? std::string(text::trim(*title)) : std::string()).run();
}

}  // namespace kestrova::retrieval
