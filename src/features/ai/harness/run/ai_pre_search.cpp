/*
 * Builds the evidence blocks one note at a time: run adds the open note first, then the search
 * matches in the order the source returns them. Both go through addNote, which reads the note,
 * cuts it to size and charges it to the State shared by the whole run. What is left in that State
 * decides whether a further note gets in, so earlier notes have priority.
 */
#include "features/ai/harness/run/ai_pre_search.h"

#include <algorithm>

#include "core/text/utf.h"
#include "core/text/whitespace.h"

namespace kestrova::ai {
namespace {

std::string joinLines(const std::vector<std::string>& lines) {
    std::string out;
    for (std::size_t i = 0; i < lines.size(); ++i)
        out += (i ? "\n" : "") + lines[i];
    return out;
}

struct State {
    std::vector<AiEvidenceBlock> blocks;
    std::set<std::int64_t> taken;
    int budget = AiPreSearch::kBudget;
};

Task<void> addNote(std::shared_ptr<AiPreSearchSource> source, std::shared_ptr<State> shared,
                   std::int64_t id, std::optional<int> around) {
    State& state = *shared;
    if (static_cast<int>(state.blocks.size()) >= AiPreSearch::kMaxBlocks ||
        state.budget < AiPreSearch::kMinRemaining || state.taken.contains(id)) {
        co_return;
    }
    const auto path = source->pathOf(id);
    if (!path)
        co_return;
    // Marked before the first await and left marked if the note turns out blank, so several
    // matches in one note cost one read.
    state.taken.insert(id);
    const auto lines = co_await source->lines(id);
    const int perBlock = std::min(state.budget, AiPreSearch::kPerBlock);
    std::string text = joinLines(lines);
    const auto wholeLength = static_cast<int>(text::utf16Length(text));
    if (wholeLength > AiPreSearch::kWholeNote || wholeLength > perBlock) {
        const int count = around ? 14 : 40;
        int start = around && *around > 3 ? *around - 3 : 1;
        start = std::max(1, std::min(start, static_cast<int>(lines.size()) - count + 1));
        text = joinLines(co_await source->window(id, start, count, perBlock));
    }
    text = std::string(text::jsTrim(text));
    if (text.empty())
        co_return;
    state.budget -= static_cast<int>(text::utf16Length(text));
    state.blocks.push_back({source->sourceNumber(id), *path, std::move(text)});
}

}  // namespace

Task<std::vector<AiEvidenceBlock>> AiPreSearch::run(std::shared_ptr<AiPreSearchSource> source,
                                                    std::optional<std::int64_t> openNote,
                                                    std::optional<std::string> query,
                                                    DateTime now) {
    auto state = std::make_shared<State>();
    if (openNote)
        co_await addNote(source, state, *openNote, std::nullopt);
    if (query && !text::jsTrim(*query).empty()) {
        const auto matches = co_await source->search(*query, now);
        for (const auto& m : matches) {
            const std::optional<int> around = m.line.value_or(1);
            co_await addNote(source, state, m.noteId, around);
        }
    }
    co_return std::move(state->blocks);
}

}  // namespace kestrova::ai
