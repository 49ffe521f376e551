#include "services/backend/http_client.h"

#include <algorithm>
#include <cctype>

#include "core/async/stream_controller.h"

namespace kestrova::backend {

std::optional<std::string> findHeader(const HttpHeaders& headers, std::string_view name) {
    for (const auto& [key, value] : headers) {
        if (key.size() == name.size() &&
            std::equal(key.begin(), key.end(), name.begin(), [](char a, char b) {
                return std::tolower(static_cast<unsigned char>(a)) ==
                       std::tolower(static_cast<unsigned char>(b));
            })) {
            return value;
        }
    }
    return std::nullopt;
}

Stream<Bytes> bodyOf(std::string_view text) {
    std::vector<Bytes> chunks;
    if (!text.empty()) {
        chunks.emplace_back(text.begin(), text.end());
    }
    return streamFromValues(std::move(chunks));
}

Task<BufferedResponse> sendBuffered(HttpClient& client, HttpRequest request) {
    auto send = client.send(std::move(request));
    HttpResponse response = co_await std::move(send);
    BufferedResponse buffered{
        response.statusCode, response.reasonPhrase, std::move(response.headers), {}};
    if (response.body.valid()) {
        auto it = response.body.iterator();
        while (co_await it.moveNext()) {
            const Bytes& chunk = it.current();
            buffered.body.append(chunk.begin(), chunk.end());
        }
    }
    co_return buffered;
}

}  // namespace kestrova::backend
