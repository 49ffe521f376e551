#include "features/ai/cloud/relay/pooled_relay_client.h"

#include <libsoup/soup.h>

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
    auto pool = pool_;
    auto sending = pool->send(std::move(request));
    co_return co_await std::move(sending);
}

}  // namespace kestrova::ai
