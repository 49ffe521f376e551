// The saved form of the note library, and its restore with every check before any change.
#include <algorithm>
#include <set>

#include "features/ai/harness/library/ai_note_library.h"
#include "features/ai/harness/models/ai_checkpoint_json.h"

namespace kestrova::ai {

namespace {

using J = AiCheckpointJson;

// Gives a shared null for a missing key, so the checks in restore treat it like a null value. The
// reference points into the object, which must outlive it.
const Json& at(const Json& object, const char* key) {
    static const Json null;
    const auto it = object.find(key);
    return it == object.end() ? null : *it;
}

}  // namespace

// Waits for the index only so that loadedForm has one to save; a failed load is thrown from here.
Task<Json> AiNoteLibrary::toJson() {
    auto load = loadIndex();
    co_await std::move(load);
    co_return loadedForm();
}

// Does not wait, so it can be called at any time. Leads, readNotes_ and moreSources_ are not part
// of the form.
Json AiNoteLibrary::loadedForm() const {
    if (!loaded_)
        return Json::object();
    Json form = Json::object();
    form["index"] = loaded_->checkpoint();
    Json lines = Json::array();
    // Goes by lineOrder_ because the unordered cache has no order of its own. at() would throw for
    // an id without lines, so both members must grow together, as they do in noteLines.
    for (const auto id : lineOrder_) {
        Json item = Json::object();
        item["noteId"] = id;
        item["text"] = lineCache_.at(id)->text();
        lines.push_back(std::move(item));
    }
    form["lines"] = std::move(lines);
    form["readLog"] = readLog_;
    Json searches = Json::array();
    for (const auto& s : searchLog_) {
        Json item = Json::object();
        item["query"] = s.query;
        item["noteIds"] = s.noteIds;
        searches.push_back(std::move(item));
    }
    form["searchLog"] = std::move(searches);
    form["listedFolder"] = listedFolder_;
    return form;
}

// Builds everything in locals first; the checks throw before the first member is touched.
void AiNoteLibrary::restore(const Json& json) {
    // Comes first because the notes in the lines and the searches are checked against this index.
    const auto index = AiNoteIndex::fromJson(J::requireMap(at(json, "index"), "library.index"));
    std::vector<std::int64_t> order;
    std::unordered_map<std::int64_t, AiLinesPtr> cache;
    for (const auto& item : J::requireList(at(json, "lines"), "library.lines")) {
        const Json map = J::requireMap(item, "library.line");
        const auto id = J::requireInt(at(map, "noteId"), "library.noteId");
        // Refuses a note listed twice or unknown to the index.
        if (cache.contains(id) || !index->noteEntry(id))
            J::invalidField("library.lines");
        const auto text = J::requireString(at(map, "text"), "library.text");
        cache[id] = std::make_shared<const AiNoteLines>(AiNoteLines::fromText(text));
        order.push_back(id);
    }
    const auto readLog = J::requireIntList(at(json, "readLog"), "library.readLog");
    std::set<std::int64_t> seen;
    for (const auto id : readLog) {
        // Each logged read must be unique and have its lines in the form, which matches noteLines:
        // it caches the lines before it logs the note.
        if (!seen.insert(id).second || !cache.contains(id))
            J::invalidField("library.readLog");
    }
    std::vector<AiLibrarySearch> searches;
    for (const auto& item : J::requireList(at(json, "searchLog"), "library.searchLog")) {
        const Json map = J::requireMap(item, "library.search");
        const auto ids = J::requireIntList(
            J::requireList(at(map, "noteIds"), "library.search.noteIds"), "library.search.noteIds");
        // Hits only need to be in the index; their lines are not required here.
        for (const auto id : ids) {
            if (!index->noteEntry(id))
                J::invalidField("library.search.noteIds");
        }
        searches.push_back({J::requireString(at(map, "query"), "library.search.query"), ids});
    }
    const bool listed = J::requireBool(at(json, "listedFolder"), "library.listedFolder");

    // A completer that already holds the index makes loadIndex return it at once instead of asking
    // the source.
    pending_.emplace();
    pending_->complete(index);
    loaded_ = index;
    // The mentions belong to the titles of the former index and are made again on the next use.
    titleMentions_.reset();
    lineCache_ = std::move(cache);
    lineOrder_ = std::move(order);
    readLog_ = readLog;
    searchLog_ = std::move(searches);
    listedFolder_ = listed;
}

}  // namespace kestrova::ai
