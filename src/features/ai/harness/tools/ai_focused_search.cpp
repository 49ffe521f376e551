// The search of the middle tier: up to three excerpts of the best notes, each as large as the
// result allowance leaves room for, found by a binary search over the excerpt size.
#include "core/text/utf.h"
#include "core/text/whitespace.h"
#include "features/ai/harness/tools/ai_note_tools.h"

namespace kestrova::ai {

namespace {

constexpr int kMaxExcerptGrowth = 2400;

// Measures the complete JSON reply, not just the text, because keys, note entries and escaping use
// up the allowance too. A reply that cannot be measured counts as half the largest size_t, which
// is too big to fit yet still converts to a signed number.
std::size_t resultUnits(const std::string& text, const Json& notes) {
    Json j = Json::object();
    j["ok"] = true;
    j["result"] = text;
    j["notes"] = notes;
    return jsonTextUnits(j).value_or(static_cast<std::size_t>(-1) / 2);
}

std::string excerptAt(const AiNoteLines& lines, const std::string& heading,
                      std::optional<int> matchLine, int size) {
    if (lines.empty())
        return heading + " (no note text)";
    // The heading and 70 units for the label with the line numbers come out of the requested size;
    // the remainder goes to the note text.
    const int budget = size - static_cast<int>(text::utf16Length(heading)) - 70;
    const int c = std::clamp(matchLine.value_or(1), 1, lines.count());
    auto excerpt = excerptFrom(lines, c <= 3 ? 1 : c - 3, budget);
    // Long lines before the match can use up the budget. The excerpt then starts again at the
    // match itself.
    if (excerpt.to < c)
        excerpt = excerptFrom(lines, c, budget);
    return heading + " (excerpt, lines " + std::to_string(excerpt.from) + "-" +
           std::to_string(excerpt.to) + " of " + std::to_string(lines.count()) + ")\n" +
           excerpt.text;
}

}  // namespace

Task<AiLibraryResult> AiNoteTools::focusedSearch(std::string query, int allowance) {
    const std::string q(text::trim(query));
    if (q.empty()) {
        auto regular = searchNotes(q);
        co_return co_await std::move(regular);
    }
    const auto library = library_;
    auto load = library->loadIndex();
    const auto index = co_await std::move(load);
    auto searching = library->search(q, 3);
    const auto matches = co_await std::move(searching);
    const auto& registry = library->registry();
    AiLibraryResult r;
    std::string text = "Relevant note excerpts:";
    for (const auto& m : matches) {
        auto reading = library->noteLines(m.noteId, true);
        const auto lines = co_await std::move(reading);
        const std::string heading =
            (registry ? "[source:" + std::to_string(registry->numberFor(m.noteId)) + "] " : "") +
            m.path + index->labelSuffix(m.noteId);
        // The new entry is added to a copy, so its size is counted in the measurements, but
        // r.notes takes it over only once an excerpt has fitted.
        Json notes = r.notes;
        notes.push_back(index->noteJson(m.noteId));
        const auto base = static_cast<long long>(resultUnits(text, notes));
        // The 4 taken off here is added again in fits. With an allowance of 3000 and a base of
        // 1000, room is 1996 and the limit comes out at exactly 3000. If the base already fills
        // the allowance, room is negative and the search below does not run.
        const long long room = std::min<long long>(allowance - base - 4, kMaxExcerptGrowth);
        const auto fits = [&](const std::string& excerpt) {
            return static_cast<long long>(resultUnits(text + "\n\n" + excerpt, notes)) <=
                   base + room + 4;
        };
        std::optional<std::string> best;
        long long lo = static_cast<long long>(text::utf16Length(heading)) + 100;
        long long hi = room;
        while (lo <= hi) {
            const long long mid = lo + (hi - lo) / 2;
            auto candidate = excerptAt(*lines, heading, m.line, static_cast<int>(mid));
            // A size that fits is remembered and a larger one tried; otherwise the upper bound
            // drops. best ends up as the last candidate that fitted.
            if (fits(candidate)) {
                best = std::move(candidate);
                lo = mid + 1;
            } else {
                hi = mid - 1;
            }
        }
        // The first note without a fitting excerpt ends the loop. Earlier excerpts stay, and a
        // later, perhaps shorter note is not tried.
        if (!best)
            break;
        text += "\n\n" + *best;
        if (registry) {
            registry->useExplicitMarkers();
            registry->markRead(m.noteId);
        }
        // Notes are marked as read only after their excerpt has joined the reply, so one that did
        // not fit is not taken for read.
        library->markReadWithFunction(m.noteId);
        r.notes = std::move(notes);
    }
    if (r.notes.empty())
        text = matches.empty() ? "No matching note excerpts."
                               : "Matching notes did not fit in the retrieval window.";
    r.result = std::move(text);
    co_return r;
}

}  // namespace kestrova::ai
