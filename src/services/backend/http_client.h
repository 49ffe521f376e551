// The HTTP client abstraction every backend request goes through: a request whose body is a
// stream of byte chunks and can be aborted, and a response whose body is a stream the reader can
// pause. SoupHttpClient is the real transfer; StalledRequestGuard wraps any client.
#pragma once

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "core/async/cancellation.h"
#include "core/async/stream.h"
#include "core/async/task.h"

namespace kestrova::backend {

using Bytes = std::vector<std::uint8_t>;
using HttpHeaders = std::vector<std::pair<std::string, std::string>>;

// The first value of a header, matched without regard to case.
std::optional<std::string> findHeader(const HttpHeaders& headers, std::string_view name);

struct HttpRequest {
    std::string method = "GET";
    std::string url;
    HttpHeaders headers;
    Stream<Bytes> body;  // invalid: no body
    std::optional<std::int64_t> contentLength;
    bool followRedirects = true;
    int maxRedirects = 5;
    // Cancelling it aborts the request; the caller then gets the client's abort error.
    CancellationToken abortTrigger;
};

struct HttpResponse {
    int statusCode = 0;
    std::string reasonPhrase;
    HttpHeaders headers;
    std::optional<std::int64_t> contentLength;
    std::string url;
    Stream<Bytes> body;
};

// A transfer failure (connection, TLS, abort, stall), with the address it was about.
class HttpClientException : public std::runtime_error {
  public:
    HttpClientException(const std::string& message, std::string uri)
        : std::runtime_error(message), uri_(std::move(uri)) {}
    const std::string& uri() const noexcept { return uri_; }

  private:
    std::string uri_;
};

// The request was aborted through its abort trigger.
class RequestAbortedException : public HttpClientException {
  public:
    explicit RequestAbortedException(std::string uri)
        : HttpClientException("Request aborted", std::move(uri)) {}
};

// A buffered response body passed its cap (counted after content decoding, so a small
// compressed body that unpacks to gigabytes is caught as it unpacks).
class ResponseTooLargeException : public HttpClientException {
  public:
    ResponseTooLargeException(std::size_t limit, std::string uri)
        : HttpClientException("The response is larger than " + std::to_string(limit) + " bytes",
                              std::move(uri)),
          limit_(limit) {}
    std::size_t limit() const noexcept { return limit_; }

  private:
    std::size_t limit_;
};

class HttpClient {
  public:
    virtual ~HttpClient() = default;
    // Main thread. Completes when the response headers arrive; the body follows as a stream.
    virtual Task<HttpResponse> send(HttpRequest request) = 0;
};

// A response read to its end.
struct BufferedResponse {
    int statusCode = 0;
    std::string reasonPhrase;
    HttpHeaders headers;
    std::string body;
};

// Sends and reads the whole body (errors of the body stream propagate). A body longer than
// `maxBodyBytes`, declared or received, ends the transfer with ResponseTooLargeException.
Task<BufferedResponse> sendBuffered(HttpClient& client, HttpRequest request,
                                    std::size_t maxBodyBytes);

// Appends a body chunk to `out`, or throws ResponseTooLargeException when it would pass `limit`.
void appendCapped(std::string& out, const Bytes& chunk, std::size_t limit, const std::string& uri);

// A single-chunk body stream (nothing for empty text).
Stream<Bytes> bodyOf(std::string_view text);

}  // namespace kestrova::backend
