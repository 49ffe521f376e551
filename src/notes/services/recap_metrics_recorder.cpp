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
std::int64_t doneCheckboxes(const db::Thought& note, const std::optional<std::string_view>& json) {
    return db::taskStatsForBodyText(note.bodyFormat, json).done +
           (note.isTask && note.status == "done" ? 1 : 0);
}

std::int64_t wordCount(const std::optional<std::string>& title, std::string_view body,
                       std::string_view bodyPlaintext) {
    // A plain text that is only white space falls back to the markdown body.
    const std::string_view plain = text::jsTrim(bodyPlaintext);
    const std::string_view words = plain.empty() ? text::jsTrim(body) : plain;
    // A long note's save counts the text before and after: the one before is the last save's.
    static text::LongTextMemo<std::int64_t> bodyWords(64 * 1024);
    return countWords(title.value_or("")) + bodyWords.get(words, countWords);
}

std::optional<std::string_view> jsonOf(const db::Thought& note) {
    return note.bodyJson ? std::optional<std::string_view>(*note.bodyJson) : std::nullopt;
}

std::int64_t positiveDifference(std::int64_t a, std::int64_t b) {
    return std::clamp<std::int64_t>(a - b, 0, kDeltaCap);
}

}  // namespace

std::int64_t recapWordCount(const db::Thought& note) {
    return wordCount(note.title, note.body, note.bodyPlaintext);
}

RecapFigures recapFiguresOf(const db::Thought& note, std::string_view body,
                            const std::optional<std::string_view>& bodyJson,
                            std::string_view bodyPlaintext) {
    return {wordCount(note.title, body, bodyPlaintext), doneCheckboxes(note, bodyJson)};
}

RecapContentDelta recapContentDelta(const db::Thought& after, const RecapFigures& before) {
    const RecapFigures now = recapFiguresOf(after, after.body, jsonOf(after), after.bodyPlaintext);
    return {positiveDifference(now.words, before.words),
            positiveDifference(before.words, now.words), positiveDifference(now.done, before.done),
            positiveDifference(before.done, now.done)};
}

RecapContentDelta recapContentDelta(const db::Thought& after, const db::Thought& before) {
    return recapContentDelta(
        after, recapFiguresOf(before, before.body, jsonOf(before), before.bodyPlaintext));
}

}  // namespace kestrova::notes
