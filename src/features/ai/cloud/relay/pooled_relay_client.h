// The HTTP client of one cloud run (or one warm-up): it sends through the process's one relay
// connection pool, and closing it aborts its own requests in flight while the pool stays open.
#pragma once

#include <memory>
#include <vector>

#include "core/async/cancellation.h"
#include "services/backend/http_client.h"

namespace kestrova::ai {

// The process-wide pool every relay client sends through: created on first use, never closed,
// idle connections kept 60 s, the stall guard around it.
std::shared_ptr<backend::HttpClient> relayConnections();

class PooledRelayClient final : public backend::HttpClient {
  public:
    explicit PooledRelayClient(std::shared_ptr<backend::HttpClient> pool = relayConnections())
        : pool_(std::move(pool)) {}

    // Refuses with "Client is already closed." once closed; the request's abort trigger and the
    // client's closing both abort it.
    Task<backend::HttpResponse> send(backend::HttpRequest request) override;
    void close() { closed_.cancel(); }
    bool isClosed() const { return closed_.isCancelled(); }

  private:
    Stream<backend::Bytes> abortable(Stream<backend::Bytes> body, const std::string& url);

    std::shared_ptr<backend::HttpClient> pool_;
    std::vector<std::shared_ptr<void>> keepAlive_;  // the body relays of this client's requests
    CancellationSource closed_;
    std::vector<CancellationRegistration> links_;
};

}  // namespace kestrova::ai
