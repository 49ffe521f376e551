// StandinOllama: a loopback server that speaks the parts of Ollama's HTTP API the app uses
// ("GET /api/tags", "POST /api/show", "POST /api/chat" as JSON lines or one JSON reply). Tests
// script each chat reply (content, thinking and tool_calls lines, done lines, error lines, a
// status, a cut connection) and the details of each model, and read back what was posted. It
// runs on a thread of its own with its own main context.
#pragma once

#include <chrono>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include <nlohmann/json.hpp>

namespace kestrova::standin {

struct OllamaChatScript {
    int status = 200;
    std::vector<std::string> lines;  // each sent as one line of the body
    bool cutAfterLines = false;      // the connection closes instead of ending the body
    std::chrono::milliseconds delayBetweenLines{0};
    // After the lines: this many bytes of one line that never ends (no line break), sent in
    // pieces, and then the body stays open until the client goes, as a server that streams
    // something else at that address would.
    std::size_t unendedLineBytes = 0;
};

class StandinOllama {
  public:
    // `port` 0 takes a free one; a server started again on an earlier one's port is that server
    // come back at the same address.
    explicit StandinOllama(int port = 0);
    ~StandinOllama();
    StandinOllama(const StandinOllama&) = delete;
    StandinOllama& operator=(const StandinOllama&) = delete;

    std::string baseUrl() const;  // "http://127.0.0.1:<port>"

    // A model for /api/tags and /api/show; `show` is the whole /api/show reply.
    void addModel(const std::string& name, std::int64_t size, const nlohmann::json& show);
    void setShowDelay(std::chrono::milliseconds delay);
    // "GET /api/tags" answers this status and body instead of the models (none: the models).
    void setTagsReply(std::optional<std::pair<int, std::string>> reply);
    // What a chat request gets when no queued reply is left (none: a short "Hello.").
    void setDefaultChat(std::optional<OllamaChatScript> script);
    // Chat replies in order; with none left a request gets the default reply.
    void queueChat(OllamaChatScript script);
    std::vector<nlohmann::json> chatRequests() const;

    struct Impl;

  private:
    std::unique_ptr<Impl> impl_;
};

// Lines of a scripted reply.
std::string ollamaContentLine(const std::string& text);
std::string ollamaThinkingLine(const std::string& text);
std::string ollamaToolCallLine(const std::string& name, const nlohmann::json& arguments);
std::string ollamaDoneLine(const std::string& reason = "stop", int promptTokens = 12,
                           int evalTokens = 3);

}  // namespace kestrova::standin
