/*
 * Stores, removes, fetches and signs objects in a storage service through the shared transport.
 * The methods build an encoded path, await the answer and turn a status outside 200 to 299 into a
 * StorageException. Most work on a buffered answer; downloadToFile() instead prepares the request
 * and sends it itself, so that the body can go to disk chunk by chunk.
 */
#include "services/backend/storage_client.h"

#include <algorithm>

#include "core/async/main_loop.h"
#include "core/async/stream_iterator.h"
#include "core/async/worker_pool.h"
#include "core/platform/atomic_file.h"
#include "core/text/percent.h"
#include "services/backend/backend_errors.h"

namespace kestrova::backend {
namespace {

[[noreturn]] void throwStorageError(const BufferedResponse& response) {
    const Json body = parseJsonOrNull(response.body);
    std::string message = firstText(body, {"message", "error"});
    if (message.empty()) {
        message = response.reasonPhrase;
    }
    // A body that yields no code falls back to the status, so a bare 404 gets the code "404".
    std::string code = firstText(body, {"statusCode", "error"});
    throw StorageException(message, response.statusCode,
                           code.empty() ? std::to_string(response.statusCode) : code);
}

bool ok(const BufferedResponse& response) {
    return response.statusCode >= 200 && response.statusCode < 300;
}

}  // namespace

// The prefix goes in unencoded and must bring its own trailing slash: "object/", "docs" and
// "a.txt" give "/storage/v1/object/docs/a.txt".
std::string StorageClient::objectPath(const std::string& prefix, const std::string& bucket,
                                      const std::string& path) const {
    return "/storage/v1/" + prefix + text::percentEncodeComponent(bucket) + "/" +
           text::percentEncodePath(path);
}

// The arguments are taken by value and so live in the coroutine frame across the await; the client
// itself does not, and has to outlive the task.
Task<void> StorageClient::upload(std::string bucket, std::string path, Bytes bytes,
                                 std::string contentType, bool upsert) const {
    HttpHeaders headers{{"Content-Type", contentType}, {"x-upsert", upsert ? "true" : "false"}};
    auto call = transport_->call("POST", objectPath("object/", bucket, path),
                                 std::string(bytes.begin(), bytes.end()), std::move(headers));
    const BufferedResponse response = co_await std::move(call);
    if (!ok(response)) {
        throwStorageError(response);
    }
}

Task<void> StorageClient::remove(std::string bucket, std::vector<std::string> paths) const {
    auto call =
        transport_->call("DELETE", "/storage/v1/object/" + text::percentEncodeComponent(bucket),
                         Json{{"prefixes", paths}}.dump());
    const BufferedResponse response = co_await std::move(call);
    if (!ok(response)) {
        throwStorageError(response);
    }
}

// Holds the whole object in memory, with kStorageObjectCap passed along as the limit;
// downloadToFile() avoids that.
Task<Bytes> StorageClient::download(std::string bucket, std::string path) const {
    auto call = transport_->call("GET", objectPath("object/authenticated/", bucket, path),
                                 std::nullopt, {}, std::nullopt, kStorageObjectCap);
    const BufferedResponse response = co_await std::move(call);
    if (!ok(response)) {
        throwStorageError(response);
    }
    co_return Bytes(response.body.begin(), response.body.end());
}

Task<void> StorageClient::downloadToFile(std::string bucket, std::string path,
                                         std::filesystem::path destination,
                                         std::uint64_t declaredSize) const {
    auto prepared = transport_->prepare("GET", objectPath("object/authenticated/", bucket, path),
                                        std::nullopt, {}, std::nullopt);
    HttpRequest request = co_await std::move(prepared);
    // Copied now because the request is moved into send() next, and the size errors below still
    // need the address.
    const std::string uri = request.url;
    auto send = transport_->http().send(std::move(request));
    HttpResponse response = co_await std::move(send);
    BufferedResponse head{response.statusCode, response.reasonPhrase, response.headers, {}};
    if (!response.body.valid()) {
        if (!ok(head)) {
            throwStorageError(head);
        }
        // A successful answer without a body counts as an empty one, so the loop below writes
        // nothing and the file is still committed.
        response.body = bodyOf({});
    }
    // Refuses early when the announced length is already too big: 1200 against a declared 1000
    // fails before the destination is opened. A negative length is clamped to 0, as the unsigned
    // cast would make it huge. With a Content-Encoding the length counts encoded bytes, so only
    // the check per chunk applies.
    if (ok(head) && response.contentLength &&
        static_cast<std::uint64_t>(std::max<std::int64_t>(*response.contentLength, 0)) >
            declaredSize &&
        !findHeader(response.headers, "Content-Encoding")) {
        response.body.listen([](Bytes) {}).cancel();  // ends the transfer unread
        throw ResponseTooLargeException(declaredSize, uri);
    }
    auto it = response.body.iterator();
    if (!ok(head)) {
        // The error text is collected into head, where throwStorageError() looks for the message
        // and code.
        while (co_await it.moveNext()) {
            appendCapped(head.body, it.current(), kSmallResponseCap, uri);
        }
        throwStorageError(head);
    }
    AtomicFileWriter file(destination);
    while (co_await it.moveNext()) {
        const Bytes& chunk = it.current();
        // Subtracting avoids an overflowing sum and cannot wrap, because this test keeps the
        // file's size within declaredSize. With 100 declared and 90 written, a chunk of 10 passes
        // and one of 11 throws, leaving commit() uncalled.
        if (chunk.size() > declaredSize - file.size()) {
            throw ResponseTooLargeException(declaredSize, uri);
        }
        file.append(std::string_view(reinterpret_cast<const char*>(chunk.data()), chunk.size()));
    }
    // The sync and rename wait for the disk: off the main loop, then back to it either way.
    std::exception_ptr failure;
    co_await onWorker();
    try {
        file.commit();
    } catch (...) {
        // C++ forbids co_await inside a catch handler, so the error is kept and rethrown only
        // after the return to the main loop.
        failure = std::current_exception();
    }
    co_await onMain();
    if (failure) {
        std::rethrow_exception(failure);
    }
}

Task<std::string> StorageClient::createSignedUrl(std::string bucket, std::string path,
                                                 int expiresInSeconds) const {
    auto call = transport_->call("POST", objectPath("object/sign/", bucket, path),
                                 Json{{"expiresIn", expiresInSeconds}}.dump());
    const BufferedResponse response = co_await std::move(call);
    if (!ok(response)) {
        throwStorageError(response);
    }
    // An answer that cannot be parsed is reported as a 502 StorageException, while a parsed one
    // without the field ends in the 500 below.
    const std::string signedPath = firstText(
        parseResponseJson(
            response.body,
            [](const std::string& message) { return StorageException(message, 502, "502"); }),
        {"signedURL"});
    if (signedPath.empty()) {
        throw StorageException("The backend answered without a signed address", 500, "500");
    }
    // The signed path is appended as received, so its leading slash has to come from the server.
    co_return transport_->settings().baseUrl + "/storage/v1" + signedPath;
}

}  // namespace kestrova::backend
