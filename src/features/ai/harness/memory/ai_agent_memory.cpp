/*
 * Changes memory by loading the lists from the store, editing a copy and saving the set back. The
 * public calls put this work in queue_, so one call's load and save finish before the next begins
 * and changes made through this object cannot overwrite each other. snapshotNow, applyNow and
 * removeNow must therefore be reached through the queue. A change the caller can correct comes
 * back with ok false; a store error leaves as an exception.
 */
#include "features/ai/harness/memory/ai_agent_memory.h"

#include <algorithm>

#include "core/text/whitespace.h"
#include "features/ai/harness/memory/ai_memory_guard.h"

namespace kestrova::ai {
namespace {

// Thrown by the helpers below to stop a batch at its first bad operation. It does not derive from
// std::exception, so applyNow catches it by its own type and turns it into the result message.
struct Refusal {
    std::string message;
};

// The index of the entry old text names, or the refusal.
std::size_t findEntry(const std::vector<std::string>& entries, const std::string& oldText) {
    std::vector<std::size_t> hits;
    for (std::size_t i = 0; i < entries.size(); ++i) {
        if (entries[i].find(oldText) != std::string::npos) {
            hits.push_back(i);
        }
    }
    if (hits.empty()) {
        throw Refusal{"No entry contains \"" + oldText + "\"."};
    }
    // Several hits are accepted when their texts are identical, and the first is used. For
    // "likes", the entries "likes tea" and "likes coffee" are refused as 2 entries, while two
    // copies of "likes tea" give the first index.
    for (const std::size_t hit : hits) {
        if (entries[hit] != entries[hits.front()]) {
            throw Refusal{std::to_string(hits.size()) + " entries contain \"" + oldText +
                          "\". Give a longer old_text that is in only one of them."};
        }
    }
    return hits.front();
}

void guard(const std::string& content) {
    if (auto refusal = memoryGuardRefusal(content)) {
        throw Refusal{*refusal};
    }
}

// Applies one operation to `entries`; the note for the result message.
std::string applyOne(std::vector<std::string>& entries, const AiMemoryOperation& op) {
    const std::string content(text::trim(op.content.value_or("")));
    const std::string oldText(text::trim(op.oldText.value_or("")));
    if (op.action == "add") {
        if (content.empty()) {
            throw Refusal{"add needs content: the entry to remember."};
        }
        guard(content);
        // A duplicate is not a refusal, so the rest of the batch still runs and can be saved.
        if (std::find(entries.begin(), entries.end(), content) != entries.end()) {
            return "Entry already there.";
        }
        entries.push_back(content);
        return "Entry added.";
    }
    if (op.action == "replace") {
        if (oldText.empty() || content.empty()) {
            throw Refusal{
                "replace needs old_text (a short part of the entry to replace) and "
                "content (the whole new entry)."};
        }
        guard(content);
        entries[findEntry(entries, oldText)] = content;
        return "Entry replaced.";
    }
    if (op.action == "remove") {
        if (oldText.empty()) {
            throw Refusal{"remove needs old_text: a short part of the entry to remove."};
        }
        entries.erase(entries.begin() + static_cast<std::ptrdiff_t>(findEntry(entries, oldText)));
        return "Entry removed.";
    }
    throw Refusal{"action must be add, replace, or remove."};
}

}  // namespace

AiAgentMemory::AiAgentMemory(std::shared_ptr<AiDatabaseMemoryStore> store)
    : store_(std::move(store)) {}

Task<AiMemorySnapshot> AiAgentMemory::snapshot(std::optional<std::string> conversationId) {
    // The queued lambda holds self, so the object lives until its work has run even if the caller
    // lets go of it. A shared_ptr must already own the object.
    auto self = shared_from_this();
    return queue_.run<AiMemorySnapshot>(
        [self, conversationId] { return self->snapshotNow(conversationId); });
}

Task<std::vector<std::string>> AiAgentMemory::entries(AiMemoryTarget target) {
    auto self = shared_from_this();
    return queue_.run<std::vector<std::string>>([self, target]() -> Task<std::vector<std::string>> {
        if (!self->access().canRead(target)) {
            co_return std::vector<std::string>{};
        }
        auto lists = co_await self->store_->loadAll();
        co_return lists[memoryTargetKey(target)];
    });
}

Task<AiMemoryResult> AiAgentMemory::apply(AiMemoryTarget target,
                                          std::vector<AiMemoryOperation> operations) {
    auto self = shared_from_this();
    return queue_.run<AiMemoryResult>([self, target, operations = std::move(operations)] {
        return self->applyNow(target, operations);
    });
}

Task<bool> AiAgentMemory::removeEntry(AiMemoryTarget target, std::string entry) {
    auto self = shared_from_this();
    return queue_.run<bool>(
        [self, target, entry = std::move(entry)] { return self->removeNow(target, entry); });
}

Task<AiMemorySnapshot> AiAgentMemory::snapshotNow(std::optional<std::string> conversationId) {
    const AiMemoryAccess access = this->access();
    std::optional<std::string> key;
    if (conversationId) {
        // The count of readable targets is part of the key because it changes when sensitive notes
        // are shown: "c1|2" becomes "c1|3", and the conversation gets a new snapshot that includes
        // the sensitive list. Without a conversation id the cache is neither read nor filled.
        key = *conversationId + "|" + std::to_string(access.readable.size());
        for (const auto& [cachedKey, cached] : snapshots_) {
            if (cachedKey == *key) {
                co_return cached;
            }
        }
    }
    auto lists = co_await store_->loadAll();
    AiMemorySnapshot snapshot;
    if (access.canRead(AiMemoryTarget::memory))
        snapshot.memory = lists["memory"];
    if (access.canRead(AiMemoryTarget::user))
        snapshot.user = lists["user"];
    if (access.canRead(AiMemoryTarget::sensitive))
        snapshot.sensitive = lists["sensitive"];
    snapshot.sensitiveChat = access.canWrite(AiMemoryTarget::sensitive);
    if (key) {
        // Eviction follows insertion order: a cache hit does not move an entry back, so the 65th
        // key pushes out the first one stored.
        if (snapshots_.size() >= kSnapshotCacheLimit) {
            snapshots_.erase(snapshots_.begin());
        }
        snapshots_.emplace_back(*key, snapshot);
    }
    co_return snapshot;
}

Task<AiMemoryResult> AiAgentMemory::applyNow(AiMemoryTarget target,
                                             std::vector<AiMemoryOperation> operations) {
    // A target this side cannot read would be skipped by the save: refuse rather than report a
    // write that stored nothing.
    if (const AiMemoryAccess access = this->access(); !access.canRead(target)) {
        throw SensitiveWriteRefused(*access.writeError(target));
    }
    AiMemoryLists lists = co_await store_->loadAll();
    const std::string name = memoryTargetKey(target);
    const std::vector<std::string> before = lists[name];
    std::vector<std::string> after = before;
    AiMemoryResult result;
    result.target = target;
    // A refusal returns the stored entries, since the operations below change just the copy in
    // after.
    result.entries = before;
    std::string message;
    try {
        if (operations.empty()) {
            throw Refusal{"Give an action: add, replace, or remove."};
        }
        // Later operations see the result of earlier ones. The size is checked once, after the
        // whole batch, so an add that goes over the limit passes if a following remove makes room
        // again.
        for (const auto& op : operations) {
            const std::string note = applyOne(after, op);
            message += (message.empty() ? "" : " ") + note;
        }
        const std::size_t size = memoryEntriesSize(after);
        const std::size_t limit = memoryTargetLimit(target);
        if (size > limit) {
            throw Refusal{"That would put " + name + " at " + std::to_string(size) +
                          " characters. The limit is " + std::to_string(limit) +
                          ". Replace or remove an entry first, or merge entries that say the same "
                          "thing."};
        }
    } catch (const Refusal& refusal) {
        result.message = refusal.message;
        co_return result;
    }
    // For a read-only target a changed list makes saveAll throw SensitiveWriteRefused, which is
    // not caught here; an unchanged one, as after "Entry already there.", still ends with ok true.
    // Cached snapshots are left alone, so running conversations keep the memory they started with.
    lists[name] = after;
    auto pending1 = store_->saveAll(std::move(lists));
    co_await std::move(pending1);
    result.ok = true;
    result.message = message;
    result.entries = after;
    co_return result;
}

Task<bool> AiAgentMemory::removeNow(AiMemoryTarget target, std::string entry) {
    AiMemoryLists lists = co_await store_->loadAll();
    auto& list = lists[memoryTargetKey(target)];
    // Compares the whole entry, not a part as old_text does. A target this side cannot read has no
    // loaded list, so the result is false.
    const auto it = std::find(list.begin(), list.end(), entry);
    if (it == list.end()) {
        co_return false;
    }
    list.erase(it);
    auto pending2 = store_->saveAll(std::move(lists));
    co_await std::move(pending2);
    // Unlike applyNow, a deletion drops the cached snapshots, so the next snapshot of a running
    // conversation is loaded without the entry. If the save throws, they stay.
    snapshots_.clear();
    co_return true;
}

}  // namespace kestrova::ai
