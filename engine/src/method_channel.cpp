/*
 * Carries method calls to the handler registered under a channel name and brings the answer back,
 * both by way of the main loop. A channel passes its name and the call to the messenger, which
 * queues a task that looks up the handler and gives it the call with a shared reply. The first
 * answer to that reply, or its destruction without one, queues the caller's callback as a further
 * task. The handler map and each reply have a mutex of their own, and neither is held while a
 * handler or callback runs.
 */
#include "engine/method_channel.h"

#include <glib.h>

#include <exception>
#include <utility>

#include "main_loop.h"

namespace kestrova::engine {

MethodResponse MethodResponse::success(nlohmann::json value) {
    MethodResponse r;
    r.kind = Kind::success;
    r.value = std::move(value);
    return r;
}

MethodResponse MethodResponse::error(std::string code, std::string message,
                                     nlohmann::json details) {
    MethodResponse r;
    r.kind = Kind::error;
    r.errorCode = std::move(code);
    r.errorMessage = std::move(message);
    r.errorDetails = std::move(details);
    return r;
}

// Sets no field, so the meaning of this answer rests on the defaults of MethodResponse.
MethodResponse MethodResponse::notImplemented() {
    return MethodResponse{};
}

MethodReply::MethodReply(std::string channel, std::string method, ResponseCallback callback)
    : channel_(std::move(channel)), method_(std::move(method)), callback_(std::move(callback)) {}

// A handler may keep the shared reply and answer later; this error goes out only when the last
// reference is dropped with no answer given.
MethodReply::~MethodReply() {
    if (!answered()) {
        answer(MethodResponse::error(
            kNoReplyCode, "The handler of '" + channel_ + "' did not answer '" + method_ + "'",
            nullptr));
    }
}

void MethodReply::success(nlohmann::json value) {
    answer(MethodResponse::success(std::move(value)));
}

void MethodReply::error(std::string code, std::string message, nlohmann::json details) {
    answer(MethodResponse::error(std::move(code), std::move(message), std::move(details)));
}

void MethodReply::notImplemented() {
    answer(MethodResponse::notImplemented());
}

bool MethodReply::answered() const {
    std::lock_guard lock(mutex_);
    return answered_;
}

void MethodReply::answer(MethodResponse response) {
    ResponseCallback callback;
    {
        std::lock_guard lock(mutex_);
        if (answered_) {
            g_warning("Second answer to '%s' on channel '%s' ignored", method_.c_str(),
                      channel_.c_str());
            return;
        }
        // The flag is set and the callback taken under one lock, so when two threads answer at
        // once just one of them gets the callback.
        answered_ = true;
        callback = std::move(callback_);
    }
    // A caller that passed no callback still has its call marked as answered; there is just
    // nothing to post.
    if (!callback)
        return;
    // Answers may come from a worker thread or from inside the handler: the caller always hears
    // back from the main loop.
    detail::postToMainLoop(
        [callback = std::move(callback), response = std::move(response)]() mutable {
            callback(std::move(response));
        });
}

Messenger::Messenger() : handlers_(std::make_shared<Handlers>()) {}

Messenger::~Messenger() = default;

Messenger& Messenger::instance() {
    static Messenger messenger;
    return messenger;
}

// Returns shared ownership, so a handler that is replaced or erased while it runs, even by itself,
// lives until that call ends.
std::shared_ptr<MethodCallHandler> Messenger::handlerOf(Handlers& handlers,
                                                        const std::string& channel) {
    std::lock_guard lock(handlers.mutex);
    auto it = handlers.byChannel.find(channel);
    return it != handlers.byChannel.end() ? it->second : nullptr;
}

void Messenger::setHandler(const std::string& channel, MethodCallHandler handler) {
    std::lock_guard lock(handlers_->mutex);
    // An empty handler unregisters the channel, so the map never holds an entry that cannot be
    // called.
    if (handler) {
        handlers_->byChannel[channel] = std::make_shared<MethodCallHandler>(std::move(handler));
    } else {
        handlers_->byChannel.erase(channel);
    }
}

bool Messenger::hasHandler(const std::string& channel) const {
    return handlerOf(*handlers_, channel) != nullptr;
}

void Messenger::send(const std::string& channel, MethodCall call, ResponseCallback callback) {
    // The queued task may outlive the messenger; the weak pointer then fails to lock and the call
    // is answered as having no handler. Lookup happens when the task runs, so a handler set after
    // send but before that turn still gets the call.
    std::weak_ptr<Handlers> weakHandlers = handlers_;
    detail::postToMainLoop(
        [weakHandlers, channel, call = std::move(call), callback = std::move(callback)]() mutable {
            std::shared_ptr<MethodCallHandler> handler;
            if (auto handlers = weakHandlers.lock())
                handler = handlerOf(*handlers, channel);
            auto reply = std::make_shared<MethodReply>(channel, call.method, std::move(callback));
            if (!handler) {
                reply->error(kMissingHandlerCode, "No handler on channel '" + channel + "'");
                return;
            }
            try {
                (*handler)(call, reply);
            } catch (const std::exception& e) {
                // A handler may answer and then throw: its answer stands, and only the log tells
                // of the exception.
                if (!reply->answered())
                    reply->error(kHandlerFailedCode, e.what());
                g_warning("Handler of '%s' on channel '%s' threw: %s", call.method.c_str(),
                          channel.c_str(), e.what());
            } catch (...) {
                if (!reply->answered())
                    reply->error(kHandlerFailedCode, "unknown exception");
                g_warning("Handler of '%s' on channel '%s' threw", call.method.c_str(),
                          channel.c_str());
            }
        });
}

MethodChannel::MethodChannel(std::string name, Messenger& messenger)
    : name_(std::move(name)), messenger_(&messenger) {}

void MethodChannel::setMethodCallHandler(MethodCallHandler handler) {
    messenger_->setHandler(name_, std::move(handler));
}

void MethodChannel::invokeMethod(std::string method, nlohmann::json arguments,
                                 ResponseCallback callback) {
    messenger_->send(name_, MethodCall{std::move(method), std::move(arguments)},
                     std::move(callback));
}

}  // namespace kestrova::engine
