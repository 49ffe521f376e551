/*
 * Derives a note's label and traits from its stored fields. The label and the traits are worked
 * out separately and joined at the end; the traits combine body facts and checklist counts
 * obtained elsewhere with the text, link and schedule tests made here.
 */
#include "notes/logic/thought_traits.h"

#include "core/text/regex.h"
#include "core/text/whitespace.h"
#include "notes/logic/thought_body_facts.h"

namespace kestrova::notes {

namespace {

std::optional<std::string> firstNonBlankLine(const std::optional<std::string>& text) {
    if (!text) {
        return std::nullopt;
    }
    std::size_t start = 0;
    // The bound includes size() because a final line feed moves start exactly there; substr
    // accepts that position and gives an empty line, and the loop then ends.
    while (start <= text->size()) {
        const std::size_t end = text->find('\n', start);
        const std::string line(text::trim(std::string_view(*text).substr(
            start, end == std::string::npos ? std::string::npos : end - start)));
        if (!line.empty()) {
            return line;
        }
        if (end == std::string::npos) {
            break;
        }
        start = end + 1;
    }
    return std::nullopt;
}

}  // namespace

std::string previewOrTitle(const db::Thought& note) {
    if (note.preview && !text::trim(*note.preview).empty()) {
        return std::string(text::trim(*note.preview));
    }
    return note.title.value_or("");
}

std::string labelText(const db::Thought& note) {
    if (auto line = firstNonBlankLine(note.title)) {
        return *line;
    }
    if (auto line = firstNonBlankLine(note.preview)) {
        return *line;
    }
    return "Untitled";
}

bool hasVisibleContent(const db::Thought& note) {
    if (!text::trim(note.preview.value_or("")).empty() ||
        !text::trim(note.title.value_or("")).empty() || !text::trim(note.bodyPlaintext).empty()) {
        return true;
    }
    // Reached only when all plain text is blank. Multiline mode lets ^ match at each line, so "- [
    // ]" above "- [x]" leaves nothing, while "- [ ] milk" leaves "milk" and counts as content.
    static const text::Regex marker(R"(^\s*-\s*\[(?: |x|X)\]\s*)", {.multiline = true});
    return !text::trim(marker.replaceAll(note.body, "")).empty();
}

bool hasExternalLink(const db::Thought& note) {
    static const text::Regex web(R"((?:https?://|www\.)[^\s]+)", {.caseInsensitive = true});
    // The title is searched only when the preview is blank.
    return web.contains(previewOrTitle(note));
}

ThoughtTraits traitsOf(const db::Thought& note, const FestiveEventLookup& festive) {
    const ThoughtBodyFacts facts = bodyFactsOf(note);
    const db::TaskStats tasks = taskStatsOf(note);
    ThoughtTraits t;
    t.textLength = facts.textLength;
    t.hasImage = facts.hasImage;
    t.hasAudio = facts.hasAudio;
    t.hasFile = facts.hasFile;
    // Title and preview count as text here but do not add to textLength, so hasText can be true
    // while textLength is 0.
    t.hasText = !text::trim(note.title.value_or("")).empty() ||
                !text::trim(note.preview.value_or("")).empty() || facts.textLength > 0;
    t.tasksDone = tasks.done;
    t.tasksTotal = tasks.total;
    t.hasSchedule = note.startDate && note.endDate;
    t.isTask = note.isTask;
    t.isDoneTask = note.isTask && note.status == "done";
    t.hasReminder = note.reminderAt.has_value();
    t.hasExternalLink = hasExternalLink(note);
    t.hasVisibleContent = hasVisibleContent(note);
    // Calling an empty std::function throws, so the lookup is tested before use; the title is
    // passed on untrimmed.
    if (festive && note.title && !note.title->empty()) {
        t.festiveEventId = festive(*note.title);
    }
    return t;
}

ThoughtLabel labelOf(const db::Thought& note, const FestiveEventLookup& festive) {
    return {labelText(note), traitsOf(note, festive), note.riverId, note.isSensitive};
}

}  // namespace kestrova::notes
