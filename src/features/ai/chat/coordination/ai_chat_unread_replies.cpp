/*
 * Holds a short list of conversation-and-message pairs in memory and mirrors it to a stored JSON
 * text. The constructor loads the list through decode; markUnread and markRead each edit a copy
 * and hand it to apply, which swaps it in, calls the listeners and then saves through encode. The
 * free functions at the end derive row and dot states from values passed in and touch no storage.
 */
#include "features/ai/chat/coordination/ai_chat_unread_replies.h"
#include "core/json/json_reader.h"

#include <algorithm>
#include <set>

#include <nlohmann/json.hpp>

namespace kestrova::ai {
namespace {

// Turning the list into a set drops its order, so [a:1, b:2] and [b:2, a:1] compare equal.
std::set<std::pair<std::string, std::int64_t>> asSet(const AiChatUnreadReplies::Entries& e) {
    return {e.begin(), e.end()};
}

}  // namespace

AiChatUnreadReplies::AiChatUnreadReplies(Storage storage) : storage_(std::move(storage)) {
    try {
        // A missing read callback counts as nothing stored. A std::exception from reading or
        // parsing ends in the handler below, so construction still finishes, with an empty list.
        entries_ = decode(storage_.read ? storage_.read() : std::nullopt);
    } catch (const std::exception& error) {
        if (storage_.logDiagnostic) {
            storage_.logDiagnostic(std::string("LOCAL_AI Failed to decode unread AI replies: ") +
                                   error.what());
        }
        entries_.clear();
    }
}

AiChatUnreadReplies::Entries AiChatUnreadReplies::decode(const std::optional<std::string>& text) {
    Entries out;
    if (!text || text->empty()) {
        return out;
    }
    const nlohmann::ordered_json json = readJson<nlohmann::ordered_json>(*text);
    if (!json.is_object()) {
        return out;
    }
    // The ordered JSON type yields keys in the order of the text, which keeps the oldest mark in
    // front. The limit is not applied here: a longer stored object stays whole until the next
    // markUnread trims it.
    for (const auto& [key, value] : json.items()) {
        if (value.is_number_integer()) {
            out.emplace_back(key, value.get<std::int64_t>());
        }
    }
    return out;
}

std::string AiChatUnreadReplies::encode(const Entries& entries) {
    nlohmann::ordered_json json = nlohmann::ordered_json::object();
    for (const auto& [id, message] : entries) {
        json[id] = message;
    }
    return json.dump();
}

bool AiChatUnreadReplies::contains(const std::string& conversationId) const {
    return unreadMessage(conversationId).has_value();
}

std::optional<std::int64_t> AiChatUnreadReplies::unreadMessage(
    const std::string& conversationId) const {
    for (const auto& [id, message] : entries_) {
        if (id == conversationId) {
            return message;
        }
    }
    return std::nullopt;
}

void AiChatUnreadReplies::markUnread(const std::string& conversationId, std::int64_t messageId) {
    Entries next = entries_;
    // Erasing first keeps one mark per conversation and moves it to the newest place: marking a:3
    // in [a:1, b:2] gives [b:2, a:3].
    std::erase_if(next, [&](const auto& e) { return e.first == conversationId; });
    next.emplace_back(conversationId, messageId);
    while (next.size() > kLimit) {
        next.erase(next.begin());
    }
    apply(std::move(next));
}

void AiChatUnreadReplies::markRead(const std::string& conversationId) {
    Entries next = entries_;
    std::erase_if(next, [&](const auto& e) { return e.first == conversationId; });
    apply(std::move(next));
}

void AiChatUnreadReplies::apply(Entries next) {
    // Order is not compared: re-marking the same message changes nothing worth a write.
    if (asSet(next) == asSet(entries_)) {
        return;
    }
    entries_ = std::move(next);
    // Iterating over a copy lets a listener add or remove listeners while the round runs; one
    // removed during the round is still called in it.
    const auto copy = listeners_;
    for (const auto& [id, listener] : copy) {
        listener();
    }
    if (!storage_.write) {
        return;
    }
    // The marks are already published; a failed save only loses them at the next start.
    try {
        // Encodes the member as it stands after the listeners ran, so a mark changed by one of
        // them is not overwritten with older data.
        storage_.write(encode(entries_));
    } catch (const std::exception& error) {
        if (storage_.logDiagnostic) {
            storage_.logDiagnostic(std::string("LOCAL_AI Failed to save unread AI replies: ") +
                                   error.what());
        }
    }
}

int AiChatUnreadReplies::addListener(std::function<void()> listener) {
    listeners_[nextListener_] = std::move(listener);
    return nextListener_++;
}

void AiChatUnreadReplies::removeListener(int id) {
    listeners_.erase(id);
}

AiChatListStatus aiChatListStatus(bool recordedUnread, bool working) {
    return {.unread = recordedUnread && !working, .working = working};
}

bool aiChatUnreadElsewhere(const AiChatUnreadReplies::Entries& unread,
                           const std::optional<std::string>& shown,
                           const std::vector<std::string>& listedIds) {
    return std::any_of(unread.begin(), unread.end(), [&](const auto& entry) {
        // An empty optional is unequal to every string, so with no conversation shown each listed
        // one counts.
        return entry.first != shown &&
               std::find(listedIds.begin(), listedIds.end(), entry.first) != listedIds.end();
    });
}

AiChatListStatus thoughtAiChatStatus(
    const std::optional<std::pair<std::int64_t, std::string>>& latestAnswer,
    std::optional<std::int64_t> seenAnswerId, bool working) {
    if (!latestAnswer) {
        return {};
    }
    // An empty seen id also differs from the answer's id: a complete answer 7 is unread with seen
    // 5 or none, and read with seen 7.
    return {.unread = latestAnswer->second == "complete" && latestAnswer->first != seenAnswerId,
            .working = latestAnswer->second == "streaming" && working};
}

}  // namespace kestrova::ai
