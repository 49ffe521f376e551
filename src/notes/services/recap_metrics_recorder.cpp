#include "notes/services/recap_metrics_recorder.h"

#include <algorithm>

#include "core/text/changed_span.h"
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

bool isAsciiSpace(char c) {
    return c == ' ' || (c >= '\t' && c <= '\r');
}

// Checked checklist items plus the task's own done flag: a task note with a checklist counts
// both.
std::int64_t doneCheckboxes(const db::Thought& note, const std::optional<std::string_view>& json) {
    return db::taskStatsForBodyText(note.bodyFormat, json).done +
           (note.isTask && note.status == "done" ? 1 : 0);
}

// The text the word count reads: the plain text, or the markdown body when the plain text is
// only white space.
std::string_view countedText(std::string_view body, std::string_view bodyPlaintext) {
    const std::string_view plain = text::jsTrim(bodyPlaintext);
    return plain.empty() ? text::jsTrim(body) : plain;
}

std::int64_t wordCount(const std::optional<std::string>& title, std::string_view body,
                       std::string_view bodyPlaintext) {
    const std::string_view words = countedText(body, bodyPlaintext);
    // A save with the caller's base counts the text before and after: the one before is the last
    // save's.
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
    return recapContentDeltaOf(now.words - before.words, before.done, now.done);
}

RecapContentDelta recapContentDeltaOf(std::int64_t wordsChange, std::int64_t doneBefore,
                                      std::int64_t doneAfter) {
    return {positiveDifference(wordsChange, 0), positiveDifference(0, wordsChange),
            positiveDifference(doneAfter, doneBefore), positiveDifference(doneBefore, doneAfter)};
}

std::int64_t wordCountChange(std::string_view before, std::string_view after) {
    // Cut where an ASCII white space byte stands in what both texts share: no word runs across
    // it, so the words of the shared parts are the same in both and only the span between is
    // counted.
    const text::ChangedSpan span = text::changedSpan(before, after, isAsciiSpace);
    return countWords(after.substr(span.start, span.endAfter - span.start)) -
           countWords(before.substr(span.start, span.endBefore - span.start));
}

std::int64_t recapWordCountChange(const std::optional<std::string>& titleBefore,
                                  std::string_view bodyBefore, std::string_view plaintextBefore,
                                  const std::optional<std::string>& titleAfter,
                                  std::string_view bodyAfter, std::string_view plaintextAfter) {
    return countWords(titleAfter.value_or("")) - countWords(titleBefore.value_or("")) +
           wordCountChange(countedText(bodyBefore, plaintextBefore),
                           countedText(bodyAfter, plaintextAfter));
}

std::int64_t recapDoneMarks(const db::Thought& note, const db::TaskStats& tasks) {
    return tasks.done + (note.isTask && note.status == "done" ? 1 : 0);
}

RecapContentDelta recapContentDelta(const db::Thought& after, const db::Thought& before) {
    return recapContentDelta(
        after, recapFiguresOf(before, before.body, jsonOf(before), before.bodyPlaintext));
}

}  // namespace kestrova::notes
