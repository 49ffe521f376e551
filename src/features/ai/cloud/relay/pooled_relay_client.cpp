#include "features/ai/cloud/relay/pooled_relay_client.h"

#include <libsoup/soup.h>

#include "core/async/stream_controller.h"
#include "core/async/stream_subscription.h"

#include "services/backend/soup_http_client.h"
#include "services/backend/stalled_request_guard.h"

namespace kestrova::ai {

std::shared_ptr<backend::HttpClient> relayConnections() {
    // The one connection pool of the cloud runtime, named here as process-wide.
    static const std::shared_ptr<backend::HttpClient> kPool = [] {
        auto soup = std::make_shared<backend::SoupHttpClient>();
        g_object_set(soup->session(), "idle-timeout", 60U, nullptr);
        return std::make_shared<backend::StalledRequestGuard>(soup);
    }();
    return kPool;
}

Task<backend::HttpResponse> PooledRelayClient::send(backend::HttpRequest request) {
    if (closed_.isCancelled()) {
        throw backend::HttpClientException("Client is already closed.", request.url);
    }
    // One trigger for both: the caller's abort and this client's closing.
    auto both = std::make_shared<CancellationSource>();
    // Kept with the client: closing must still reach a body that is being read.
    links_.push_back(request.abortTrigger.onCancel([both] { both->cancel(); }));
    links_.push_back(closed_.token().onCancel([both] { both->cancel(); }));
    request.abortTrigger = both->token();
    const std::string url = request.url;
    auto pool = pool_;
    auto sending = pool->send(std::move(request));
    auto response = co_await std::move(sending);
    response.body = abortable(std::move(response.body), url);
    co_return response;
}

// The transfer stops at its headers' abort trigger; closing must also end a body being read.
Stream<backend::Bytes> PooledRelayClient::abortable(Stream<backend::Bytes> body,
                                                    const std::string& url) {
    struct Relay {
        StreamController<backend::Bytes> out;
        std::optional<StreamSubscription> in;
        CancellationRegistration closing;
    };
    auto relay = std::make_shared<Relay>();
    std::weak_ptr<Relay> weak = relay;
    relay->out.setOnListen([weak, body, url, closed = closed_.token()] {
        auto r = weak.lock();
        if (!r) {
            return;
        }
        r->in.emplace(body.listen(
            [weak](backend::Bytes chunk) {
                if (auto r = weak.lock()) {
                    r->out.add(std::move(chunk));
                }
            },
            [weak](std::exception_ptr error) {
                if (auto r = weak.lock()) {
                    r->out.addError(error);
                    r->out.close();
                }
            },
            [weak] {
                if (auto r = weak.lock()) {
                    r->out.close();
                }
            },
            true));
        r->closing = closed.onCancel([weak, url] {
            if (auto r = weak.lock(); r && !r->out.isClosed()) {
                r->in->cancel();
                r->out.addError(backend::RequestAbortedException(url));
                r->out.close();
            }
        });
    });
    relay->out.setOnPause([weak] {
        if (auto r = weak.lock(); r && r->in) {
            r->in->pause();
        }
    });
    relay->out.setOnResume([weak] {
        if (auto r = weak.lock(); r && r->in) {
            r->in->resume();
        }
    });
    relay->out.setOnCancel([weak] {
        if (auto r = weak.lock(); r && r->in) {
            r->in->cancel();
        }
    });
    // The listener's subscription keeps the relay alive through the controller's callbacks.
    auto stream = relay->out.stream();
    keepAlive_.push_back(relay);
    return stream;
}

}  // namespace kestrova::ai
