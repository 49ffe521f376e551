#include "notes/services/recap_metrics_recorder.h"

#include <algorithm>

#include "core/text/long_text_memo.h"
#include "core/text/utf.h"
#include "core/text/whitespace.h"
#include "db/tables/thought_task_stats.h"

namespace kestrova::notes {

namespace {

constexpr std::int64_t kDeltaCap = std::int64_t{1} << 30;

// Words are runs between ECMAScript white space (code points, not bytes: NBSP and U+3000
// separate, U+0085 does not).
std::int64_t countWords(std::string_view text) {
    std::int64_t words = 0;
    bool inWord = false;
    std::size_t offset = 0;
    while (offset < text.size()) {
        const auto decoded = text::decodeUtf8At(text, offset);
        const bool space = text::isJsWhitespace(decoded.codePoint);
        if (!space && !inWord) {
            ++words;
        }
        inWord = !space;
        offset += decoded.size;
    }
    return words;
}

// Checked checklist items plus the task's own done flag: a task note with a checklist counts
// both.
std::int64_t doneCheckboxes(const db::Thought& note) {
    return db::thoughtTaskStats(note).done + (note.isTask && note.status == "done" ? 1 : 0);
}

std::int64_t positiveDifference(std::int64_t a, std::int64_t b) {
    return std::clamp<std::int64_t>(a - b, 0, kDeltaCap);
}

}  // namespace

std::int64_t recapWordCount(const db::Thought& note) {
    // A plain text that is only white space falls back to the markdown body.
    const std::string_view plain = text::jsTrim(note.bodyPlaintext);
    const std::string_view body = plain.empty() ? text::jsTrim(note.body) : plain;
    // A long note's save counts the text before and after: the one before is the last save's.
    static text::LongTextMemo<std::int64_t> bodyWords(64 * 1024);
    return countWords(note.title.value_or("")) + bodyWords.get(body, countWords);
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
