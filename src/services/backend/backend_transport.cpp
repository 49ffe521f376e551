/*
 * Builds and sends the requests the backend client makes. prepare() checks the settings, picks the
 * bearer and fills in headers and body; call() adds the sending and buffers the answer under a
 * size cap. An error status is returned like a success, so callers check statusCode themselves.
 */
#include "services/backend/backend_transport.h"

#include "services/backend/backend_errors.h"

namespace kestrova::backend {

Task<std::string> BackendTransport::bearer() const {
    // No source, or a source with no token, falls through to the public key; an exception from the
    // source passes to the caller.
    if (tokenSource_) {
        auto fetch = tokenSource_();
        if (std::optional<std::string> token = co_await std::move(fetch)) {
            co_return *token;
        }
    }
    co_return settings_.publicKey;
}

Task<HttpRequest> BackendTransport::prepare(std::string method, std::string path,
                                            std::optional<std::string> body, HttpHeaders headers,
                                            std::optional<std::string> bearerOverride) const {
    if (!settings_.configured()) {
        throw BackendNotConfiguredException();
    }
    std::string token;
    // An override skips bearer(), so the token source is not asked.
    if (bearerOverride) {
        token = *bearerOverride;
    } else {
        auto fetch = bearer();
        token = co_await std::move(fetch);
    }
    HttpRequest request;
    request.method = std::move(method);
    request.url = settings_.baseUrl + path;
    request.headers = std::move(headers);
    request.headers.emplace_back("apikey", settings_.publicKey);
    request.headers.emplace_back("Authorization", "Bearer " + token);
    if (body) {
        // A caller's own Content-Type wins, in whatever case it is written.
        if (!findHeader(request.headers, "Content-Type")) {
            request.headers.emplace_back("Content-Type", "application/json");
        }
        // An empty but present body still sets a length of 0; nullopt leaves length and stream
        // unset.
        request.contentLength = static_cast<std::int64_t>(body->size());
        request.body = bodyOf(*body);
    }
    co_return request;
}

Task<BufferedResponse> BackendTransport::call(std::string method, std::string path,
                                              std::optional<std::string> body, HttpHeaders headers,
                                              std::optional<std::string> bearerOverride,
                                              std::size_t maxBodyBytes) const {
    auto prepared = prepare(std::move(method), std::move(path), std::move(body), std::move(headers),
                            std::move(bearerOverride));
    HttpRequest request = co_await std::move(prepared);
    auto send = sendBuffered(*http_, std::move(request), maxBodyBytes);
    co_return co_await std::move(send);
}

}  // namespace kestrova::backend
