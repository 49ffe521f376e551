// StalledRequestGuard: an HTTP client around another that aborts a request whose transfer stops
// making progress. It sets no limit on how long a request may take: only a silence of
// `stallTimeout` in a row (60 s in every guard the app builds) ends it. Progress is a piece of
// the request body handed on (bodies go in pieces of at most 64 KiB), the end of the request
// body, and a chunk of the response body. A reader that pauses the body stream is not stalled.
#pragma once

#include <chrono>
#include <memory>

#include "services/backend/http_client.h"

namespace kestrova::backend {

inline constexpr std::size_t kGuardedPieceSize = 65536;

// "No network progress for 60 s", with the request's address.
class StalledRequestException : public HttpClientException {
  public:
    explicit StalledRequestException(std::string uri)
        : HttpClientException("No network progress for 60 s", std::move(uri)) {}
};

class StalledRequestGuard final : public HttpClient {
  public:
    // Tests lower the limit; the message keeps the figure the user knows.
    explicit StalledRequestGuard(std::shared_ptr<HttpClient> inner,
                                 std::chrono::milliseconds stallTimeout = std::chrono::seconds(60))
        : inner_(std::move(inner)), stallTimeout_(stallTimeout) {}

    Task<HttpResponse> send(HttpRequest request) override;

  private:
    std::shared_ptr<HttpClient> inner_;
    std::chrono::milliseconds stallTimeout_;
};

}  // namespace kestrova::backend
