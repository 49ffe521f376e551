// Named method channels between the application and native code. Every channel of a process goes
// through one messenger; calls and answers carry JSON values and are always delivered from the
// GLib main loop, never synchronously inside the call that sent them. A channel nobody handles
// answers the error "missing handler", which callers treat as the feature being unavailable.
#pragma once

#include <nlohmann/json.hpp>

#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <string>

namespace kestrova::engine {

// Error code of a call on a channel without a handler.
inline constexpr const char* kMissingHandlerCode = "missing handler";
// Error code of a call whose handler released the reply without answering.
inline constexpr const char* kNoReplyCode = "no reply";
// Error code of a call whose handler threw.
inline constexpr const char* kHandlerFailedCode = "handler failed";

struct MethodCall {
    std::string method;
    nlohmann::json arguments;
};

// The answer to one call: a value, an error with code, message and details, or "not implemented".
struct MethodResponse {
    enum class Kind { success, error, notImplemented };

    Kind kind = Kind::notImplemented;
    nlohmann::json value;
    std::string errorCode;
    std::string errorMessage;
    nlohmann::json errorDetails;

    bool isSuccess() const { return kind == Kind::success; }
    bool isError() const { return kind == Kind::error; }
    bool isNotImplemented() const { return kind == Kind::notImplemented; }

    static MethodResponse success(nlohmann::json value);
    static MethodResponse error(std::string code, std::string message, nlohmann::json details);
    static MethodResponse notImplemented();
};

using ResponseCallback = std::function<void(MethodResponse)>;

// Handed to a handler with each call. Answer exactly once, from any thread and at any later time;
// the caller's callback then runs on the main loop. Further answers are ignored. A reply released
// without an answer answers the error "no reply", so no caller waits forever.
class MethodReply {
  public:
    MethodReply(std::string channel, std::string method, ResponseCallback callback);
    ~MethodReply();
    MethodReply(const MethodReply&) = delete;
    MethodReply& operator=(const MethodReply&) = delete;

    void success(nlohmann::json value = nullptr);
    void error(std::string code, std::string message = {}, nlohmann::json details = nullptr);
    void notImplemented();

    bool answered() const;

  private:
    void answer(MethodResponse response);

    std::string channel_;
    std::string method_;
    mutable std::mutex mutex_;
    ResponseCallback callback_;
    bool answered_ = false;
};

using MethodCallHandler = std::function<void(const MethodCall&, std::shared_ptr<MethodReply>)>;

// Routes calls to the handler registered under a channel name. Calls still queued when a
// messenger is destroyed answer "missing handler".
class Messenger {
  public:
    Messenger();
    ~Messenger();
    Messenger(const Messenger&) = delete;
    Messenger& operator=(const Messenger&) = delete;

    // The process-wide messenger shared by the engine, the plug-ins and the application.
    static Messenger& instance();

    // Sets (or, with an empty handler, removes) the handler of a channel.
    void setHandler(const std::string& channel, MethodCallHandler handler);
    bool hasHandler(const std::string& channel) const;

    // Queues the call; the handler (or the "missing handler" answer) runs from the main loop.
    void send(const std::string& channel, MethodCall call, ResponseCallback callback);

  private:
    struct Handlers {
        std::mutex mutex;
        std::map<std::string, std::shared_ptr<MethodCallHandler>> byChannel;
    };
    static std::shared_ptr<MethodCallHandler> handlerOf(Handlers& handlers,
                                                        const std::string& channel);

    std::shared_ptr<Handlers> handlers_;
};

// A named channel on a messenger. The handler stays registered until replaced or cleared, also
// after this object is gone: clear it before whatever the handler captures is destroyed.
class MethodChannel {
  public:
    explicit MethodChannel(std::string name, Messenger& messenger = Messenger::instance());

    const std::string& name() const { return name_; }

    void setMethodCallHandler(MethodCallHandler handler);
    void invokeMethod(std::string method, nlohmann::json arguments = nullptr,
                      ResponseCallback callback = {});

  private:
    std::string name_;
    Messenger* messenger_;
};

}  // namespace kestrova::engine
