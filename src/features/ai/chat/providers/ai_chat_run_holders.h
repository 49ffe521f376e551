// What the chat's reply runs are doing, app-wide: the conversations with a running reply,
// whether on-device AI work runs, the text streamed so far per conversation, one streaming
// conversation and the quick AI bar's session. Each publishes a whole new value on a change.
#pragma once

#include <cstdint>
#include <map>
#include <optional>
#include <set>
#include <string>

#include "core/state/notifier.h"

namespace kestrova::ai {

class AiActiveConversationRunsNotifier : public Notifier<std::set<std::string>> {
  public:
    std::set<std::string> build() override { return {}; }
    void registerRun(const std::string& conversationId, const std::string& runId);
    void unregisterRun(const std::string& conversationId, const std::string& runId);

  private:
    void publish();
    std::map<std::string, std::set<std::string>> runs_;
};
inline const auto aiActiveConversationRunsProvider =
    NotifierProvider<AiActiveConversationRunsNotifier>(
        {.name = "aiActiveConversationRunsProvider"});

// True while at least one job keeps the on-device runtime busy (the search indexer waits).
class AiChatRuntimeBusyNotifier : public Notifier<bool> {
  public:
    bool build() override { return false; }
    void add(const std::string& jobId);
    void remove(const std::string& jobId);

  private:
    std::set<std::string> jobs_;
};
inline const auto aiChatRuntimeBusyProvider =
    NotifierProvider<AiChatRuntimeBusyNotifier>({.name = "aiChatRuntimeBusyProvider"});

struct AiStreamingReplyText {
    std::int64_t messageId = 0;
    std::string text;
    friend bool operator==(const AiStreamingReplyText&, const AiStreamingReplyText&) = default;
};
class AiStreamingReplyTextNotifier : public Notifier<std::map<std::string, AiStreamingReplyText>> {
  public:
    std::map<std::string, AiStreamingReplyText> build() override { return {}; }
    void put(const std::string& conversationId, std::int64_t messageId, const std::string& text);
    void clear(const std::string& conversationId);
};
inline const auto aiStreamingReplyTextProvider =
    NotifierProvider<AiStreamingReplyTextNotifier>({.name = "aiStreamingReplyTextProvider"});

class AiReplyStreamingConversationNotifier : public Notifier<std::optional<std::string>> {
  public:
    std::optional<std::string> build() override { return std::nullopt; }
};
inline const auto aiReplyStreamingConversationProvider =
    NotifierProvider<AiReplyStreamingConversationNotifier>(
        {.name = "aiReplyStreamingConversationProvider"});

struct AiHotbarSession {
    std::int64_t thoughtId = 0;
    std::string conversationId;
    friend bool operator==(const AiHotbarSession&, const AiHotbarSession&) = default;
};
class AiHotbarSessionNotifier : public Notifier<std::optional<AiHotbarSession>> {
  public:
    std::optional<AiHotbarSession> build() override { return std::nullopt; }
};
inline const auto aiHotbarSessionProvider =
    NotifierProvider<AiHotbarSessionNotifier>({.name = "aiHotbarSessionProvider"});

}  // namespace kestrova::ai
