#include "notes/services/recap_metrics_recorder.h"

#include <algorithm>

#include "core/text/utf.h"
#include "core/text/whitespace.h"
#include "db/tables/thought_task_stats.h"

namespace kestrova::notes {

namespace {

constexpr std::int64_t kDeltaCap = 2147483648LL;

std::int64_t countWords(std::string_view text) {
    std::int64_t words = 0;
    bool inWord = false;
    std::size_t offset = 0;
    while (offset < text.size()) {
        const auto decoded = text::decodeUtf8At(text, offset);
        const bool space = text::isWhitespace(decoded.codePoint);
        if (!space && !inWord) {
            ++words;
        }
        inWord = !space;
        offset += decoded.size;
    }
    return words;
}

std::int64_t doneCheckboxes(const db::Thought& note) {
    if (note.isTask) {
        return note.status == "done" ? 1 : 0;
    }
    return db::thoughtTaskStats(note).done;
}

std::int64_t positiveDifference(std::int64_t a, std::int64_t b) {
    return std::clamp<std::int64_t>(a - b, 0, kDeltaCap);
}

}  // namespace

std::int64_t recapWordCount(const db::Thought& note) {
    const std::string_view body = note.bodyPlaintext.empty() ? note.body : note.bodyPlaintext;
    return countWords(note.title.value_or("")) + countWords(body);
}

RecapContentDelta recapContentDelta(const db::Thought& after, const db::Thought& before) {
    const std::int64_t wordsAfter = recapWordCount(after);
    const std::int64_t wordsBefore = recapWordCount(before);
    const std::int64_t doneAfter = doneCheckboxes(after);
    const std::int64_t doneBefore = doneCheckboxes(before);
    return {positiveDifference(wordsAfter, wordsBefore),
            positiveDifference(wordsBefore, wordsAfter), positiveDifference(doneAfter, doneBefore),
            positiveDifference(doneBefore, doneAfter)};
}

}  // namespace kestrova::notes
