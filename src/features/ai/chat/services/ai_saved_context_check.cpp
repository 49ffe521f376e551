/*
 * Compares the context saved in a turn's checkpoint with what the app holds now and returns the
 * first mismatch as a message. The memory snapshot is checked first, then the ids in the library's
 * note index; either part is skipped when the checkpoint lacks it. Current data comes through the
 * callbacks in AiSavedContextSources, awaited one at a time and only when something saved needs
 * comparing.
 */
#include "features/ai/chat/services/ai_saved_context_check.h"

#include <algorithm>
#include <set>

#include "features/ai/harness/library/ai_note_index.h"

namespace kestrova::ai {
namespace {

// A null pointer, a non-object, a missing member and a JSON null all give nullptr, so lookups can
// be chained without checks in between, as for "library" and "index". The result points into json
// and must not outlive it.
const Json* objectMember(const Json* json, const char* key) {
    if (json == nullptr || !json->is_object()) {
        return nullptr;
    }
    const auto it = json->find(key);
    return it == json->end() || it->is_null() ? nullptr : &*it;
}

std::vector<std::string> textsOf(const Json* list) {
    std::vector<std::string> texts;
    if (list != nullptr && list->is_array()) {
        for (const auto& item : *list) {
            if (item.is_string()) {
                texts.push_back(item.get<std::string>());
            }
        }
    }
    return texts;
}

// Items without an integer id are skipped, so they take no part in the check.
std::vector<std::int64_t> idsOf(const Json* list) {
    std::vector<std::int64_t> ids;
    if (list != nullptr && list->is_array()) {
        for (const auto& item : *list) {
            const Json* id = objectMember(&item, "id");
            if (id != nullptr && id->is_number_integer()) {
                ids.push_back(id->get<std::int64_t>());
            }
        }
    }
    return ids;
}

}  // namespace

Task<std::optional<std::string>> checkSavedTurnContext(AiSavedContextSources sources,
                                                       AiTurnCheckpoint checkpoint,
                                                       bool sensitiveChat,
                                                       AiChatModelSettings current) {
    const FrozenJson& harness = checkpoint.harnessState();
    const Json* root = harness ? harness.get() : nullptr;
    if (const Json* snapshot = objectMember(root, "memorySnapshot")) {
        const Json* flag = objectMember(snapshot, "sensitiveChat");
        // A missing or non-boolean flag counts as a normal chat.
        const bool savedSensitive = flag != nullptr && flag->is_boolean() && flag->get<bool>();
        if (savedSensitive != sensitiveChat) {
            co_return kSavedMemoryChanged;
        }
        const std::pair<const char*, AiMemoryTarget> targets[] = {
            {"memory", AiMemoryTarget::memory},
            {"user", AiMemoryTarget::user},
            {"sensitive", AiMemoryTarget::sensitive}};
        for (const auto& [key, target] : targets) {
            const auto saved = textsOf(objectMember(snapshot, key));
            if (saved.empty()) {
                continue;
            }
            // Saved entries that cannot be compared count as changed.
            if (!sources.memoryEntries) {
                co_return kSavedMemoryChanged;
            }
            auto reading = sources.memoryEntries(sensitiveChat, target);
            const std::vector<std::string> entries = co_await std::move(reading);
            const std::set<std::string> now(entries.begin(), entries.end());
            // Only lost entries matter. Saved entries a and b pass against a, b and c but fail
            // against a and c, so an entry whose text was edited counts as changed too.
            if (std::any_of(saved.begin(), saved.end(),
                            [&now](const std::string& entry) { return !now.contains(entry); })) {
                co_return kSavedMemoryChanged;
            }
        }
    }
    const Json* index = objectMember(objectMember(root, "library"), "index");
    if (index == nullptr) {
        co_return std::nullopt;
    }
    const auto savedNotes = idsOf(objectMember(index, "notes"));
    const auto savedFolders = idsOf(objectMember(index, "folders"));
    if (savedNotes.empty() && savedFolders.empty()) {
        co_return std::nullopt;
    }
    if (!sources.loadIndex) {
        co_return kSavedSourceGone;
    }
    const bool hidden = sources.sensitiveHidden && sources.sensitiveHidden();
    // Hiding sensitive notes wins over both the setting and a sensitive chat.
    const bool includeSensitive = !hidden && (current.includeSensitiveThoughts || sensitiveChat);
    auto loading = sources.loadIndex(current.includeArchivedThoughts, includeSensitive);
    const std::shared_ptr<const AiNoteIndex> now = co_await std::move(loading);
    std::set<std::int64_t> notes;
    std::set<std::int64_t> folders;
    // Without an index both sets stay empty, so the first saved id fails the check instead of
    // passing unread.
    if (now) {
        for (const auto& note : now->notes()) {
            notes.insert(note.id);
        }
        for (const auto& folder : now->folders()) {
            folders.insert(folder.id);
        }
    }
    for (const std::int64_t id : savedNotes) {
        if (!notes.contains(id)) {
            co_return kSavedSourceGone;
        }
    }
    for (const std::int64_t id : savedFolders) {
        if (!folders.contains(id)) {
            co_return kSavedFolderChanged;
        }
    }
    co_return std::nullopt;
}

}  // namespace kestrova::ai
