/*
 * Maps note ids to a conversation and an optional seen answer, in memory and as stored JSON. The
 * constructor loads through decode; after that, changes go through remember, which replaces the
 * entry, calls the listeners and saves through encode. markSeen finds the notes that show a
 * conversation and calls remember for each of them.
 */
#include "features/ai/chat/coordination/ai_thought_chat_memory.h"
#include "core/json/json_reader.h"

#include <algorithm>
#include <charconv>

#include <nlohmann/json.hpp>

namespace kestrova::ai {
namespace {

// The whole key must be a decimal number that fits: "42" gives 42, while "42x" stops short of the
// end and an overflowing number sets the error code, and both give nothing.
std::optional<std::int64_t> parseThoughtId(const std::string& key) {
    std::int64_t value = 0;
    const auto* end = key.data() + key.size();
    const auto [ptr, ec] = std::from_chars(key.data(), end, value);
    if (key.empty() || ec != std::errc{} || ptr != end) {
        return std::nullopt;
    }
    return value;
}

}  // namespace

ThoughtAiChatMemory::ThoughtAiChatMemory(Storage storage) : storage_(std::move(storage)) {
    try {
        entries_ = decode(storage_.read ? storage_.read() : std::nullopt);
    } catch (const std::exception& error) {
        diagnostic(std::string("LOCAL_AI Failed to decode thought chat memory: ") + error.what());
        entries_.clear();
    }
}

ThoughtAiChatMemory::Entries ThoughtAiChatMemory::decode(const std::optional<std::string>& text) {
    Entries out;
    if (!text || text->empty()) {
        return out;
    }
    const nlohmann::ordered_json json = readJson<nlohmann::ordered_json>(*text);
    if (!json.is_object()) {
        return out;
    }
    for (const auto& [key, value] : json.items()) {
        const auto id = parseThoughtId(key);
        if (!id || !value.is_object()) {
            continue;
        }
        const auto c = value.find("c");
        if (c == value.end() || !c->is_string()) {
            continue;
        }
        ThoughtAiChatRecord record{c->get<std::string>(), std::nullopt};
        // A missing seen id, or one that is not an integer, leaves the field empty; the record
        // itself is kept.
        if (const auto s = value.find("s"); s != value.end() && s->is_number_integer()) {
            record.seenAnswerId = s->get<std::int64_t>();
        }
        // Different keys can parse to the same id, such as "7" and "07". The later one wins and
        // takes the newest place, so an id stays unique.
        std::erase_if(out, [&](const auto& e) { return e.first == *id; });
        out.emplace_back(*id, std::move(record));
    }
    // The front holds the least recently changed notes, so those go first when the text has more
    // than the limit.
    while (out.size() > kLimit) {
        out.erase(out.begin());
    }
    return out;
}

std::string ThoughtAiChatMemory::encode(const Entries& entries) {
    nlohmann::ordered_json json = nlohmann::ordered_json::object();
    for (const auto& [id, record] : entries) {
        nlohmann::ordered_json value = {{"c", record.conversationId}};
        if (record.seenAnswerId) {
            value["s"] = *record.seenAnswerId;
        }
        json[std::to_string(id)] = std::move(value);
    }
    return json.dump();
}

std::optional<ThoughtAiChatRecord> ThoughtAiChatMemory::recordOf(std::int64_t thoughtId) const {
    for (const auto& [id, record] : entries_) {
        if (id == thoughtId) {
            return record;
        }
    }
    return std::nullopt;
}

std::map<std::int64_t, std::string> ThoughtAiChatMemory::conversations() const {
    // The result is sorted by note id; the order of last change is not carried over.
    std::map<std::int64_t, std::string> out;
    for (const auto& [id, record] : entries_) {
        out[id] = record.conversationId;
    }
    return out;
}

void ThoughtAiChatMemory::remember(std::int64_t thoughtId,
                                   std::optional<std::string> conversationId,
                                   std::optional<std::int64_t> seenAnswerId) {
    const auto current = recordOf(thoughtId);
    std::optional<ThoughtAiChatRecord> next;
    if (conversationId) {
        // A seen id belongs to one conversation. With {A, 12} stored, remembering A without a seen
        // id keeps 12, while remembering B starts with none.
        if (!seenAnswerId && current && current->conversationId == *conversationId) {
            seenAnswerId = current->seenAnswerId;
        }
        next = ThoughtAiChatRecord{std::move(*conversationId), seenAnswerId};
    }
    // Covers an identical record and forgetting a note that has none. Nothing is saved, no
    // listener runs and the entry keeps its place in the order.
    if (next == current) {
        return;
    }
    Entries copy = entries_;
    // The old entry goes first and any new one is added at the end, which makes the note the most
    // recently changed. With no new record the note is simply gone.
    std::erase_if(copy, [&](const auto& e) { return e.first == thoughtId; });
    if (next) {
        copy.emplace_back(thoughtId, std::move(*next));
    }
    while (copy.size() > kLimit) {
        copy.erase(copy.begin());
    }
    entries_ = std::move(copy);
    // The copy lets a listener add or remove listeners while the loop runs.
    const auto listeners = listeners_;
    for (const auto& [id, listener] : listeners) {
        listener();
    }
    if (!storage_.write) {
        return;
    }
    // The new map is already in use; a failed save only costs it after a restart.
    try {
        // Saves the member, not a snapshot, so a change made by a listener just above is included.
        storage_.write(encode(entries_));
    } catch (const std::exception& error) {
        diagnostic(std::string("LOCAL_AI Failed to save thought chat memory: ") + error.what());
    }
}

void ThoughtAiChatMemory::markSeen(const std::string& conversationId, std::int64_t answerId) {
    // The ids are collected first because remember replaces entries_, which would invalidate a
    // loop running over it.
    std::vector<std::int64_t> notes;
    for (const auto& [id, record] : entries_) {
        if (record.conversationId == conversationId && record.seenAnswerId != answerId) {
            notes.push_back(id);
        }
    }
    // Each call notifies and saves on its own, so two notes showing the same conversation cause
    // two rounds.
    for (const std::int64_t id : notes) {
        remember(id, conversationId, answerId);
    }
}

int ThoughtAiChatMemory::addListener(std::function<void()> listener) {
    listeners_[nextListener_] = std::move(listener);
    return nextListener_++;
}

void ThoughtAiChatMemory::removeListener(int id) {
    listeners_.erase(id);
}

void ThoughtAiChatMemory::diagnostic(const std::string& message) const {
    if (storage_.logDiagnostic) {
        storage_.logDiagnostic(message);
    }
}

}  // namespace kestrova::ai
