// StalledRequestGuard: an HTTP client around another that aborts a request whose transfer stops
// making progress. It sets no limit on how long a request may take: only a silence of
// `stallTimeout` in a row (60 s in every guard the app builds) ends it. Progress is a piece of
// the request body handed on (bodies go in pieces of at most 64 KiB), the end of the request
// body, and a chunk of the response body. A reader that pauses the body stream is not stalled.
// abortInFlight() ends every request still going at once, for a teardown that must not leave
// callers waiting for an answer the loop will never deliver.
#pragma once

#include <chrono>
#include <cstddef>
#include <memory>
#include <vector>

#include "services/backend/http_client.h"

namespace kestrova::backend {

inline constexpr std::size_t kGuardedPieceSize = 65536;

// "No network progress for 60 s", with the request's address.
class StalledRequestException : public HttpClientException {
  public:
    explicit StalledRequestException(std::string uri)
        : HttpClientException("No network progress for 60 s", std::move(uri)) {}
};

namespace detail {
class StallWatch;
}

class StalledRequestGuard final : public HttpClient {
  public:
    // Tests lower the limit; the message keeps the figure the user knows.
    explicit StalledRequestGuard(std::shared_ptr<HttpClient> inner,
                                 std::chrono::milliseconds stallTimeout = std::chrono::seconds(60))
        : inner_(std::move(inner)), stallTimeout_(stallTimeout) {}

    Task<HttpResponse> send(HttpRequest request) override;

    // Main thread. Every request still waiting for its headers or being read ends now with
    // RequestAbortedException (its waiters resume on the next turn of the loop), and its inner
    // transfer is aborted.
    void abortInFlight();
    // Requests sent and not yet over: headers awaited, a body not yet read to its end, or an
    // aborted inner transfer that has not yet let go.
    std::size_t inFlight() const;

  private:
    std::shared_ptr<HttpClient> inner_;
    std::chrono::milliseconds stallTimeout_;
    std::vector<std::weak_ptr<detail::StallWatch>> watches_;
};

}  // namespace kestrova::backend
