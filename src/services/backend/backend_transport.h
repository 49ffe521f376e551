// What every part of the backend client shares: the guarded HTTP client, the settings, and the
// source of the bearer token (the signed-in user's fresh access token, else the public key).
#pragma once

#include <cstddef>
#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "services/backend/backend_json.h"
#include "services/backend/backend_settings.h"
#include "services/backend/http_client.h"

namespace kestrova::backend {

class BackendTransport {
  public:
    using TokenSource = std::function<Task<std::optional<std::string>>()>;

    BackendTransport(std::shared_ptr<HttpClient> http, BackendSettings settings)
        : http_(std::move(http)), settings_(std::move(settings)) {}

    const BackendSettings& settings() const noexcept { return settings_; }
    HttpClient& http() const noexcept { return *http_; }
    std::shared_ptr<HttpClient> httpShared() const noexcept { return http_; }
    void setTokenSource(TokenSource source) { tokenSource_ = std::move(source); }

    // The bearer for the next request: a fresh access token when signed in, else the key.
    Task<std::string> bearer() const;

    // A request to baseUrl + path with "apikey" and "Authorization" set (bearer() unless
    // `bearerOverride`), and a JSON body when given. A body past `maxBodyBytes` fails the
    // request with ResponseTooLargeException.
    Task<BufferedResponse> call(std::string method, std::string path,
                                std::optional<std::string> body = std::nullopt,
                                HttpHeaders headers = {},
                                std::optional<std::string> bearerOverride = std::nullopt,
                                std::size_t maxBodyBytes = kSmallResponseCap) const;

    // The request that call() would send, for callers that read the body as a stream.
    Task<HttpRequest> prepare(std::string method, std::string path, std::optional<std::string> body,
                              HttpHeaders headers, std::optional<std::string> bearerOverride) const;

  private:
    std::shared_ptr<HttpClient> http_;
    BackendSettings settings_;
    TokenSource tokenSource_;
};

}  // namespace kestrova::backend
