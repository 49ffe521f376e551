/*
 * Gets the digest a downloaded model file has to match. digestToVerify returns the build's own
 * digest when there is one; otherwise it wraps the client in a guard and hands over to
 * lookUpPublishedModelDigest. That sends one HEAD request and passes the answer through a chain of
 * checks: pinned address, status, both headers, digest form, size. The first check that fails ends
 * the lookup with an empty digest and a reason for the log.
 */
#include "features/ai/runtime/install/published_model_digest.h"

#include <algorithm>
#include <charconv>

#include "services/backend/stalled_request_guard.h"

namespace kestrova::ai {
namespace {

bool lowerHex(std::string_view text) {
    return std::all_of(text.begin(), text.end(),
                       [](char c) { return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'f'); });
}

std::string_view trimmedView(std::string_view text) {
    while (!text.empty() && (text.front() == ' ' || text.front() == '\t')) {
        text.remove_prefix(1);
    }
    while (!text.empty() && (text.back() == ' ' || text.back() == '\t')) {
        text.remove_suffix(1);
    }
    return text;
}

// The whole text must be a number: " 1024 " gives 1024, while "12 MB" stops the parser early and
// gives none. Overflow, an empty text and a negative value give none too.
std::optional<std::int64_t> byteCount(std::string_view text) {
    text = trimmedView(text);
    std::int64_t value = 0;
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
    if (text.empty() || error != std::errc() || end != text.data() + text.size() || value < 0) {
        return std::nullopt;
    }
    return value;
}

PublishedModelDigest refused(std::string reason) {
    return {std::nullopt, std::move(reason)};
}

}  // namespace

std::optional<std::string> pinnedCommitOf(const std::string& address) {
    constexpr std::string_view marker = "/resolve/";
    const auto at = address.find(marker);
    if (at == std::string::npos) {
        return std::nullopt;
    }
    const std::string_view rest = std::string_view(address).substr(at + marker.size());
    const auto slash = rest.find('/');
    // The commit must fill exactly 40 characters up to the next slash, so "main/model.gguf" (slash
    // at 4) is refused. A rest of 41 characters is a commit and a slash with no file path after
    // it.
    if (slash != 40 || !lowerHex(rest.substr(0, 40)) || rest.size() == 41) {
        return std::nullopt;
    }
    return std::string(rest.substr(0, 40));
}

// The marks come off from the outside in: W/ plus a quoted digest is 68 characters, 66 without the
// mark and 64 without the quotes. Upper-case hex is not converted but refused.
std::optional<std::string> digestOfLinkedEtag(const std::string& value) {
    std::string_view text = trimmedView(value);
    if (text.starts_with("W/")) {
        text.remove_prefix(2);
    }
    if (text.size() >= 2 && text.front() == '"' && text.back() == '"') {
        text = text.substr(1, text.size() - 2);
    }
    if (text.size() != 64 || !lowerHex(text)) {
        return std::nullopt;
    }
    return std::string(text);
}

Task<PublishedModelDigest> lookUpPublishedModelDigest(std::shared_ptr<backend::HttpClient> client,
                                                      std::string address, std::int64_t size) {
    if (!pinnedCommitOf(address)) {
        co_return refused("the address is not pinned to a commit");
    }
    backend::HttpRequest request;
    request.method = "HEAD";
    request.url = address;
    // The metadata rides on the hub's redirect to its file storage, which does not repeat it.
    request.followRedirects = false;
    std::optional<backend::HttpResponse> response;
    std::string failure;
    try {
        auto sending = client->send(std::move(request));
        response = co_await std::move(sending);
    } catch (const std::exception& error) {
        failure = error.what();
    }
    if (!response) {
        co_return refused("the hub did not answer: " + failure);
    }
    // The answer is in the headers, so the body is cancelled at once instead of being left unread.
    if (response->body.valid()) {
        response->body.listen([](const backend::Bytes&) {}).cancel();
    }
    // Redirects are not followed, so a 3xx is a normal answer here and carries the headers wanted.
    if (response->statusCode < 200 || response->statusCode >= 400) {
        co_return refused("the hub answered HTTP " + std::to_string(response->statusCode));
    }
    const auto etag = backend::findHeader(response->headers, "X-Linked-Etag");
    const auto linkedSize = backend::findHeader(response->headers, "X-Linked-Size");
    if (!etag || !linkedSize) {
        co_return refused(std::string("the hub's answer has no ") +
                          (etag ? "X-Linked-Size" : "X-Linked-Etag"));
    }
    const auto digest = digestOfLinkedEtag(*etag);
    if (!digest) {
        co_return refused("the hub's X-Linked-Etag is no SHA-256: " + *etag);
    }
    // A missing or unreadable size counts as a mismatch; the digest is taken only when the byte
    // counts are equal.
    const auto published = byteCount(*linkedSize);
    if (!published || *published != size) {
        co_return refused("the hub publishes " + *linkedSize + " bytes, the catalogue " +
                          std::to_string(size));
    }
    co_return PublishedModelDigest{digest, {}};
}

Task<PublishedModelDigest> digestToVerify(std::shared_ptr<backend::HttpClient> client,
                                          std::string checkedIn, std::string address,
                                          std::int64_t size) {
    // A digest from the build settles it without any request, so neither the address nor the size
    // is looked at.
    if (!checkedIn.empty()) {
        co_return PublishedModelDigest{std::move(checkedIn), {}};
    }
    auto guarded = std::make_shared<backend::StalledRequestGuard>(std::move(client));
    auto lookingUp = lookUpPublishedModelDigest(guarded, std::move(address), size);
    co_return co_await std::move(lookingUp);
}

}  // namespace kestrova::ai
