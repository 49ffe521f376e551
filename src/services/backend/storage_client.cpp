#include "services/backend/storage_client.h"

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
    std::string code = firstText(body, {"statusCode", "error"});
    throw StorageException(message, response.statusCode,
                           code.empty() ? std::to_string(response.statusCode) : code);
}

bool ok(const BufferedResponse& response) {
    return response.statusCode >= 200 && response.statusCode < 300;
}

}  // namespace

std::string StorageClient::objectPath(const std::string& prefix, const std::string& bucket,
                                      const std::string& path) const {
    return "/storage/v1/" + prefix + text::percentEncodeComponent(bucket) + "/" +
           text::percentEncodePath(path);
}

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

Task<Bytes> StorageClient::download(std::string bucket, std::string path) const {
    auto call = transport_->call("GET", objectPath("object/authenticated/", bucket, path),
                                 std::nullopt, {}, std::nullopt, kStorageObjectCap);
    const BufferedResponse response = co_await std::move(call);
    if (!ok(response)) {
        throwStorageError(response);
    }
    co_return Bytes(response.body.begin(), response.body.end());
}

Task<std::string> StorageClient::createSignedUrl(std::string bucket, std::string path,
                                                 int expiresInSeconds) const {
    auto call = transport_->call("POST", objectPath("object/sign/", bucket, path),
                                 Json{{"expiresIn", expiresInSeconds}}.dump());
    const BufferedResponse response = co_await std::move(call);
    if (!ok(response)) {
        throwStorageError(response);
    }
    const std::string signedPath = firstText(
        parseResponseJson(
            response.body,
            [](const std::string& message) { return StorageException(message, 502, "502"); }),
        {"signedURL"});
    if (signedPath.empty()) {
        throw StorageException("The backend answered without a signed address", 500, "500");
    }
    co_return transport_->settings().baseUrl + "/storage/v1" + signedPath;
}

}  // namespace kestrova::backend
