/*
 * Turns prepared harness state into a frozen document, either as the harness hands it over or from
 * saved JSON after checking. fromPrepared freezes without looking at fields, while fromJson works
 * on its own copy, restores the registry, library and trace from it to prove they load and agree,
 * and freezes that copy last. The restored objects are dropped on return; what is kept is the
 * JSON. A failed check throws, so no partly checked checkpoint is returned.
 */
#include "features/ai/harness/models/ai_harness_checkpoint.h"

#include <algorithm>
#include <set>

#include "core/json/json_reader.h"
#include "features/ai/harness/common/ai_recovery_field_error.h"
#include "features/ai/harness/common/ai_turn_trace.h"
#include "features/ai/harness/library/ai_evidence_registry.h"
#include "features/ai/harness/library/ai_note_library.h"

namespace kestrova::ai {
namespace {

using J = AiCheckpointJson;

// A missing key and an explicit null look alike to the checks. The result refers into `object` or
// to the static null, so it must not outlive `object`.
const Json& at(const Json& object, const char* key) {
    static const Json null;
    const auto it = object.find(key);
    return it == object.end() ? null : *it;
}

std::vector<std::int64_t> indexIds(const Json& index) {
    std::vector<std::int64_t> ids;
    for (const auto& note : J::requireList(at(index, "notes"), "harness.library.index.notes")) {
        const Json map = J::requireMap(note, "harness.library.index.note");
        ids.push_back(J::requireInt(at(map, "id"), "harness.library.index.note.id"));
    }
    return ids;
}

// `names` is shared by the calls for one catalog, which is how a repeated name is found.
void checkSkill(const Json& entry, std::set<std::string>& names) {
    const Json skill = J::requireMap(entry, "harness.skill");
    const std::string name = J::requireString(at(skill, "name"), "skill.name");
    J::requireString(at(skill, "description"), "skill.description");
    J::requireString(at(skill, "content"), "skill.content");
    J::requireString(at(skill, "category"), "skill.category");
    J::optionalString(at(skill, "version"), "skill.version");
    J::requireBool(at(skill, "builtIn"), "skill.builtIn");
    for (const auto& file : J::requireMap(at(skill, "files"), "skill.files")) {
        J::requireString(file, "skill.file");
    }
    // insert reports false for a name already in the set: two skills called "a" fail on the
    // second.
    if (!names.insert(name).second) {
        J::invalidField("harness.skills");
    }
}

}  // namespace

AiHarnessCheckpoint AiHarnessCheckpoint::fromPrepared(const Json& prepared) {
    return AiHarnessCheckpoint{freezeAiCheckpointJson(prepared)};
}

// No field is checked on this path, so a wrong shape first shows when something reads the
// document.
AiHarnessCheckpoint AiHarnessCheckpoint::fromPrepared(const FrozenJson& prepared) {
    return AiHarnessCheckpoint{freezeAiCheckpointJson(prepared)};
}

AiHarnessCheckpoint AiHarnessCheckpoint::fromJson(const Json& value) {
    // A deep copy through JSON text, so nothing returned is shared with the caller.
    const auto text = encodeJson(value);
    if (!text)
        J::invalidField("harness");
    const Json harness = J::requireMap(readJson<Json>(*text), "harness");
    if (J::requireInt(at(harness, "version"), "harness.version") != 1) {
        J::invalidField("harness.version");
    }
    const Json registryForm = J::requireMap(at(harness, "registry"), "harness.registry");
    AiEvidenceRegistry registry;
    registry.restore(registryForm);
    const Json libraryForm = J::requireMap(at(harness, "library"), "harness.library");
    const auto index =
        AiNoteIndex::fromJson(J::requireMap(at(libraryForm, "index"), "harness.library.index"));
    for (const auto id : J::requireIntList(at(registryForm, "notes"), "harness.registry.notes")) {
        if (!index->noteEntry(id)) {
            J::invalidField("harness.registry.notes");
        }
    }
    // Restored over a source that serves the saved index only: checking never reads notes.
    AiNoteLibrary library(std::make_shared<AiCheckpointNoteSource>(index));
    library.restore(libraryForm);
    const auto& readLog = library.readLog();
    // Compares membership, not order, and the log may hold more: read IDs [2] pass against a log
    // of [2, 5], but [7] fails.
    for (const auto id : registry.readInOrder()) {
        if (std::find(readLog.begin(), readLog.end(), id) == readLog.end()) {
            J::invalidField("harness.registry.read");
        }
    }
    const Json memory = J::requireMap(at(harness, "memorySnapshot"), "harness.memory");
    // The parsed trace is discarded, since parsing is the check. Its own error type is turned into
    // the one the other checks raise, keeping the path.
    try {
        AiTurnTrace::fromJson(J::requireMap(at(harness, "trace"), "harness.trace"));
    } catch (const AiRecoveryFieldError& e) {
        J::invalidField(e.path());
    }
    std::set<std::string> names;
    for (const auto& entry : J::requireList(at(harness, "skillCatalog"), "harness.skills")) {
        checkSkill(entry, names);
    }
    J::requireString(at(harness, "preparedPrompt"), "harness.prompt");
    J::requireString(at(harness, "systemInstruction"), "harness.system");
    J::requireStringList(at(harness, "loadedSkills"), "harness.loadedSkills");
    J::requireStringList(at(memory, "memory"), "harness.memory.memory");
    J::requireStringList(at(memory, "user"), "harness.memory.user");
    // Tests for the key, not for null: an absent "sensitive" is accepted, but a present null still
    // goes through the list check.
    if (memory.contains("sensitive")) {
        J::requireStringList(at(memory, "sensitive"), "harness.memory.sensitive");
    }
    if (memory.contains("sensitiveChat")) {
        J::requireBool(at(memory, "sensitiveChat"), "harness.memory.sensitiveChat");
    }
    J::requireStringList(at(harness, "toolNames"), "harness.toolNames");
    J::requireString(at(harness, "toolContract"), "harness.toolContract");
    // The whole object is frozen, including keys that no check above looks at.
    return AiHarnessCheckpoint{freezeAiCheckpointJson(harness)};
}

// Checks the shape again because a document from fromPrepared has not been through fromJson.
std::vector<std::int64_t> AiHarnessCheckpoint::indexedNoteIds() const {
    const Json library = J::requireMap(at(*document, "library"), "harness.library");
    return indexIds(J::requireMap(at(library, "index"), "harness.library.index"));
}

}  // namespace kestrova::ai
