// The saved form of the note index: written once per index, read back with every field
// checked before an index is built from it.
#include <set>

#include "features/ai/harness/library/ai_note_index.h"
#include "features/ai/harness/models/ai_checkpoint_json.h"

namespace kestrova::ai {

namespace {

using J = AiCheckpointJson;

// A missing key and an explicit null look the same to the caller, which lets one check serve both.
// The null value is static because a reference to it is returned.
const Json& at(const Json& object, const char* key) {
    static const Json null;
    const auto it = object.find(key);
    return it == object.end() ? null : *it;
}

}  // namespace

const Json& AiNoteIndex::checkpoint() const {
    // The form is built on the first call only, and later calls return the same object. The
    // reference stays valid as long as the index does.
    if (!checkpoint_) {
        Json folders = Json::array();
        for (const auto& f : folders_) {
            Json item = Json::object();
            item["id"] = f.id;
            item["name"] = f.name;
            item["parentId"] = f.parentId ? Json(*f.parentId) : Json(nullptr);
            folders.push_back(std::move(item));
        }
        Json notes = Json::array();
        for (const auto& n : notes_) {
            Json item = Json::object();
            item["id"] = n.id;
            item["title"] = n.title;
            item["folderId"] = n.folderId ? Json(*n.folderId) : Json(nullptr);
            item["createdAt"] = n.createdAt.toIso8601String();
            item["updatedAt"] = n.updatedAt.toIso8601String();
            item["isInsight"] = n.isInsight;
            item["insightId"] = n.insightId ? Json(*n.insightId) : Json(nullptr);
            // The sync id is written only when there is one, unlike the other optional fields,
            // which are written as null. Reading goes through at(), so both forms come back as no
            // value.
            if (n.syncId)
                item["syncId"] = *n.syncId;
            notes.push_back(std::move(item));
        }
        Json form = Json::object();
        form["folders"] = std::move(folders);
        form["notes"] = std::move(notes);
        checkpoint_ = freezeAiCheckpointMap(form);
    }
    return *checkpoint_;
}

AiNoteEntry noteEntryFromJson(const Json& json) {
    AiNoteEntry e;
    e.id = J::requireInt(at(json, "id"), "note.id");
    e.title = J::requireString(at(json, "title"), "note.title");
    e.folderId = J::optionalInt(at(json, "folderId"), "note.folderId");
    e.createdAt =
        DateTime::fromMicros(J::requireDateTime(at(json, "createdAt"), "note.createdAt"), true);
    e.updatedAt =
        DateTime::fromMicros(J::requireDateTime(at(json, "updatedAt"), "note.updatedAt"), true);
    // A missing flag means false, but one that is present must be a boolean. contains() is used
    // instead of at() so that an explicit null is not mistaken for a missing flag.
    e.isInsight =
        json.contains("isInsight") && J::requireBool(json.at("isInsight"), "note.isInsight");
    e.insightId = J::optionalInt(at(json, "insightId"), "note.insightId");
    e.syncId = J::optionalString(at(json, "syncId"), "note.syncId");
    return e;
}

// Reads both lists completely, then checks ids and parent links, and only then builds the index,
// so a failed check never leaves a partly built one.
std::shared_ptr<const AiNoteIndex> AiNoteIndex::fromJson(const Json& json) {
    std::vector<AiFolderEntry> folders;
    for (const auto& item : J::requireList(at(json, "folders"), "index.folders")) {
        const Json map = J::requireMap(item, "index.folder");
        folders.push_back({J::requireInt(at(map, "id"), "folder.id"),
                           J::requireString(at(map, "name"), "folder.name"),
                           J::optionalInt(at(map, "parentId"), "folder.parentId")});
    }
    std::vector<AiNoteEntry> notes;
    for (const auto& item : J::requireList(at(json, "notes"), "index.notes"))
        notes.push_back(noteEntryFromJson(J::requireMap(item, "index.note")));
    std::map<std::int64_t, std::optional<std::int64_t>> parents;
    for (const auto& f : folders) {
        // Ids must be unique because the index's maps are keyed by them and a second entry would
        // replace the first. Folders and notes are checked separately, so folder 5 and note 5 may
        // coexist.
        if (!parents.emplace(f.id, f.parentId).second)
            J::invalidField("index");
    }
    std::set<std::int64_t> noteIds;
    for (const auto& n : notes) {
        if (!noteIds.insert(n.id).second)
            J::invalidField("index");
    }
    // Follows the parents up from each folder to find cycles. With 1 under 2 and 2 under 1, the
    // walk from 1 meets 2 and then 1 again and is rejected. Folders in a cycle cannot be reached
    // from Home and would get no path.
    for (const auto& f : folders) {
        std::set<std::int64_t> met{f.id};
        for (auto parent = f.parentId; parent;) {
            const auto it = parents.find(*parent);
            // An unknown parent ends the walk without an error, since the constructor places such
            // a folder under Home.
            if (it == parents.end())
                break;
            // invalidField must not return here: the walk would otherwise go round the cycle
            // forever.
            if (!met.insert(*parent).second)
                J::invalidField("index.folders");
            parent = it->second;
        }
    }
    return std::make_shared<const AiNoteIndex>(std::move(folders), std::move(notes));
}

}  // namespace kestrova::ai
