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
        // From byte pointers, so the copy is one block move rather than a loop over chars.
        const auto* bytes = reinterpret_cast<const std::uint8_t*>(text.data());
        chunks.emplace_back(bytes, bytes + text.size());
    }
    return streamFromValues(std::move(chunks));
}

void appendCapped(std::string& out, const Bytes& chunk, std::size_t limit, const std::string& uri) {
    if (chunk.size() > limit - std::min(limit, out.size())) {
        throw ResponseTooLargeException(limit, uri);
    }
    out.append(chunk.begin(), chunk.end());
}

Task<BufferedResponse> sendBuffered(HttpClient& client, HttpRequest request,
                                    std::size_t maxBodyBytes) {
    const std::string uri = request.url;
    auto send = client.send(std::move(request));
    HttpResponse response = co_await std::move(send);
    BufferedResponse buffered{
        response.statusCode, response.reasonPhrase, std::move(response.headers), {}};
    if (!response.body.valid()) {
        co_return buffered;
    }
    if (response.contentLength && *response.contentLength > 0 &&
        static_cast<std::uint64_t>(*response.contentLength) > maxBodyBytes &&
        !findHeader(buffered.headers, "Content-Encoding")) {
        // Refused before a byte is read; cancelling the body ends the transfer.
        response.body.listen([](Bytes) {}).cancel();
        throw ResponseTooLargeException(maxBodyBytes, uri);
    }
    if (response.contentLength && *response.contentLength > 0 &&
        !findHeader(buffered.headers, "Content-Encoding")) {
        // The declared size (within the cap, checked above) at once: a large answer (a page of
        // sync rows) is not regrown and copied chunk after chunk.
        buffered.body.reserve(static_cast<std::size_t>(*response.contentLength));
    }
    auto it = response.body.iterator();
    while (co_await it.moveNext()) {
        appendCapped(buffered.body, it.current(), maxBodyBytes, uri);
    }
    co_return buffered;
}

}  // namespace kestrova::backend
