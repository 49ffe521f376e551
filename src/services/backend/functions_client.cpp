/*
 * Calls server functions by name through the shared transport and turns error answers into
 * exceptions. invoke() buffers the whole answer and parses it; invokeStream() returns once the
 * headers are in and feeds the body through an SSE parser as it is read; invokeAnonymous() hands
 * any status back unjudged. The last two send through the HTTP client directly, so they cap the
 * bodies they collect themselves.
 */
#include "services/backend/functions_client.h"

#include "core/async/stream_controller.h"
#include "core/text/percent.h"
#include "services/backend/backend_errors.h"

namespace kestrova::backend {
namespace {

[[noreturn]] void throwFunctionError(int status, const std::string& reason,
                                     const std::string& body) {
    // A body of {"message":"quota"} gives "quota"; without such a text the reason phrase is used,
    // and with no reason either, status 500 gives "Function failed with status 500".
    std::string message = firstText(parseJsonOrNull(body), {"error", "message", "msg"});
    if (message.empty()) {
        message = reason.empty() ? "Function failed with status " + std::to_string(status) : reason;
    }
    throw FunctionException(message, status, body);
}

// Re-emits a response body as events; pause, resume and cancel reach the body. An event that
// never ends fails the stream once it passes the parser's bound.
Stream<SseEvent> eventsOf(Stream<Bytes> body, std::string uri) {
    auto controller = std::make_shared<StreamController<SseEvent>>();
    auto subscription = std::make_shared<StreamSubscription>();
    auto parser = std::make_shared<SseParser>();
    std::weak_ptr<StreamController<SseEvent>> weak = controller;
    // The body is first listened to when the reader listens. The subscription slot is filled then,
    // and the pause, resume and cancel handlers below reach the body through it.
    controller->setOnListen([body, weak, subscription, parser, uri] {
        *subscription = body.listen(
            [weak, parser, uri](Bytes chunk) {
                const auto out = weak.lock();
                if (parser->overflowed()) {
                    return;  // already failed; the reader's cancel ends the body
                }
                const std::string_view text(reinterpret_cast<const char*>(chunk.data()),
                                            chunk.size());
                // Whatever events feed() returns go out before the overflow check below, so the
                // error comes after them.
                for (SseEvent& event : parser->feed(text)) {
                    if (out) {
                        out->add(std::move(event));
                    }
                }
                if (parser->overflowed() && out) {
                    out->addError(std::make_exception_ptr(
                        ResponseTooLargeException(parser->maxEventBytes(), uri)));
                    out->close();
                }
            },
            [weak, parser](std::exception_ptr error) {
                // After an overflow the stream has already been failed and closed, so a late error
                // or end of the body adds nothing.
                if (const auto out = weak.lock(); out && !parser->overflowed()) {
                    out->addError(error);
                    out->close();
                }
            },
            [weak, parser] {
                if (const auto out = weak.lock(); out && !parser->overflowed()) {
                    // finish() may yield one last event when the body ends; it has to go out
                    // before close().
                    if (auto last = parser->finish()) {
                        out->add(std::move(*last));
                    }
                    out->close();
                }
            },
            true);
    });
    controller->setOnPause([subscription] { subscription->pause(); });
    controller->setOnResume([subscription] { subscription->resume(); });
    auto keep = controller;
    // The handler holds its own controller, which keeps the weak pointers above lockable after
    // this function returns; cancelling drops that hold.
    controller->setOnCancel([subscription, keep]() mutable {
        subscription->cancel();
        keep.reset();
    });
    return controller->stream();
}

}  // namespace

Task<Json> FunctionsClient::invoke(std::string name, Json body) const {
    auto call = transport_->call("POST", "/functions/v1/" + text::percentEncodeComponent(name),
                                 body.dump(), {}, std::nullopt, kFunctionResponseCap);
    const BufferedResponse response = co_await std::move(call);
    if (response.statusCode < 200 || response.statusCode >= 300) {
        throwFunctionError(response.statusCode, response.reasonPhrase, response.body);
    }
    // A 2xx answer that is not JSON becomes a FunctionException with status 502 and the first 256
    // bytes of the body; an empty one is null.
    co_return parseResponseJson(response.body, [&](const std::string& message) {
        return FunctionException(message, 502, response.body.substr(0, 256));
    });
}

Task<Stream<SseEvent>> FunctionsClient::invokeStream(std::string name, Json body) const {
    auto prepared = transport_->prepare(
        "POST", "/functions/v1/" + text::percentEncodeComponent(name), body.dump(),
        HttpHeaders{{"Accept", "text/event-stream"}}, std::nullopt);
    HttpRequest request = co_await std::move(prepared);
    auto send = transport_->http().send(std::move(request));
    HttpResponse response = co_await std::move(send);
    if (response.statusCode < 200 || response.statusCode >= 300) {
        std::string text;
        // The error body is read here, up to 1 MiB, to find its message; a longer one surfaces as
        // ResponseTooLargeException instead.
        auto it = response.body.iterator();
        while (co_await it.moveNext()) {
            appendCapped(text, it.current(), kSmallResponseCap, response.url);
        }
        throwFunctionError(response.statusCode, response.reasonPhrase, text);
    }
    co_return eventsOf(response.body, response.url);
}

Task<BufferedResponse> FunctionsClient::invokeAnonymous(std::string name, std::string body,
                                                        CancellationToken abort) const {
    // The override makes the public key the bearer, so no user token is fetched.
    auto prepared =
        transport_->prepare("POST", "/functions/v1/" + text::percentEncodeComponent(name),
                            std::move(body), HttpHeaders{}, transport_->settings().publicKey);
    HttpRequest request = co_await std::move(prepared);
    request.abortTrigger = abort;
    auto send = transport_->http().send(std::move(request));
    HttpResponse response = co_await std::move(send);
    BufferedResponse buffered{
        response.statusCode, response.reasonPhrase, std::move(response.headers), {}};
    if (response.body.valid()) {
        // The abort also has to reach a body that is still arriving, not only the headers.
        auto it = response.body.iterator();
        while (co_await it.moveNext(abort)) {
            appendCapped(buffered.body, it.current(), kSmallResponseCap, response.url);
        }
    }
    co_return buffered;
}

}  // namespace kestrova::backend
