// ThoughtsRepository::isBlankThought: whether a note holds nothing worth keeping.
#include "core/text/whitespace.h"
#include "notes/repositories/thoughts_repository.h"

namespace kestrova::notes {

namespace {

// A NULL column holds no string, so get_if gives a null pointer and the column counts as empty, as
// does a string that trims to nothing.
bool hasText(const db::SqlValue& value) {
    const auto* text = std::get_if<std::string>(&value);
    return text != nullptr && !text::jsTrim(*text).empty();
}

bool blankOnWorker(db::Session& s, std::int64_t id) {
    const auto note =
        s.select("SELECT title, body_plaintext FROM thoughts WHERE id = ? AND deleted = 0", {id});
    if (note.empty()) {
        return false;
    }
    if (hasText(note.front()["title"]) || hasText(note.front()["body_plaintext"])) {
        return false;
    }
    const auto draft = s.select(
        "SELECT draft_title, draft_body_plaintext FROM thought_drafts WHERE thought_id = ? LIMIT 1",
        {id});
    // Having no draft row is not content; the check then goes on to the attachments.
    if (!draft.empty() &&
        (hasText(draft.front()["draft_title"]) || hasText(draft.front()["draft_body_plaintext"]))) {
        return false;
    }
    // The query looks at nothing but thought_id, so one row, whatever its state, makes the note
    // non-blank.
    return s.select("SELECT 1 FROM media_assets WHERE thought_id = ? LIMIT 1", {id}).empty();
}

}  // namespace

Task<bool> ThoughtsRepository::isBlankThought(std::int64_t id) {
    auto reading = db_.run([id](db::Session& s) { return blankOnWorker(s, id); });
    co_return co_await std::move(reading);
}

}  // namespace kestrova::notes
