// What every part of the backend client shares: the guarded HTTP client, the settings, and the
// source of the bearer token (the signed-in user's fresh access token, else the public key).
#pragma once

#include <cstddef>
#include <functional>
#include <memory>
#include <nlohmann/json.hpp>
#include <optional>
#include <string>

#include "core/json/json_reader.h"
#include "services/backend/backend_settings.h"
#include "services/backend/http_client.h"

namespace kestrova::backend {

using Json = nlohmann::ordered_json;

// Caps on buffered response bodies by kind of request, counted after content decoding. Generous
// for what each kind legitimately returns; far below what would exhaust memory.
inline constexpr std::size_t kSmallResponseCap = std::size_t{1} << 20;      // auth, metadata
inline constexpr std::size_t kFunctionResponseCap = std::size_t{16} << 20;  // function answers
inline constexpr std::size_t kRestResponseCap = std::size_t{64} << 20;      // sync pages
inline constexpr std::size_t kStorageObjectCap = std::size_t{256} << 20;    // buffered downloads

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

// The JSON of a body, or null for empty, malformed or too deeply nested text: for error bodies,
// whose status already says what went wrong, and realtime frames, which are dropped.
Json parseJsonOrNull(const std::string& text);

// The JSON of a successful response body, or null for empty or malformed text. A body nested
// deeper than kMaxJsonDepth cannot be what was asked for: it fails with the service's own error,
// `makeError(message)`.
template <typename MakeError>
Json parseResponseJson(const std::string& text, MakeError makeError) {
    if (text.empty()) {
        return nullptr;
    }
    JsonReadFailure failure = JsonReadFailure::malformed;
    std::optional<Json> value = tryReadJson<Json>(text, &failure);
    if (value) {
        return std::move(*value);
    }
    if (failure == JsonReadFailure::tooDeep) {
        throw makeError(jsonReadFailureMessage(failure));
    }
    return nullptr;
}

// The first text among the keys of a JSON object ("" when none).
std::string firstText(const Json& object, std::initializer_list<const char*> keys);

}  // namespace kestrova::backend
