#include "features/ai/runtime/install/model_installation_service.h"

#include <fcntl.h>
#include <unistd.h>

#include <fstream>
#include <stdexcept>
#include <system_error>

#include <glib.h>
#include "features/ai/runtime/install/model_file_verification.h"
#include "features/ai/runtime/install/published_model_digest.h"

namespace kestrova::ai {
namespace {

void logError(const char* tag, const std::string& message) {
    g_message("%s: %s", tag, message.c_str());
}

std::filesystem::path verifiedDigestFile(const std::filesystem::path& modelPath) {
    return modelPath.string() + kVerifiedDigestSuffix;
}

// "<digest> <size> <address>": the digest counts only for the same file at the same address,
// so a build that pins another commit asks the hub again.
std::string verifiedDigestLine(const LocalChatModel& entry, const std::string& digest) {
    return digest + " " + std::to_string(entry.fileSizeBytes) + " " + entry.downloadUrl + "\n";
}

std::optional<std::string> storedDigest(const std::filesystem::path& modelPath,
                                        const LocalChatModel& entry) {
    std::ifstream in(verifiedDigestFile(modelPath));
    std::string line;
    if (!in || !std::getline(in, line)) {
        return std::nullopt;
    }
    const std::string digest = line.substr(0, 64);
    if (!digestOfLinkedEtag(digest) || line + "\n" != verifiedDigestLine(entry, digest)) {
        return std::nullopt;
    }
    return digest;
}

// Written like every file beside the models: a temporary file, flushed, then renamed.
void storeDigest(const std::filesystem::path& modelPath, const std::string& line) {
    const auto target = verifiedDigestFile(modelPath);
    const auto temporary = std::filesystem::path(target.string() + ".tmp");
    const int fd = ::open(temporary.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
    if (fd < 0) {
        throw std::filesystem::filesystem_error("Could not open", temporary,
                                                std::error_code(errno, std::generic_category()));
    }
    const bool written = ::write(fd, line.data(), line.size()) == static_cast<ssize_t>(line.size());
    const bool synced = ::fsync(fd) == 0;
    ::close(fd);
    if (!written || !synced) {
        std::filesystem::remove(temporary);
        throw std::filesystem::filesystem_error("Could not write", temporary,
                                                std::error_code(EIO, std::generic_category()));
    }
    std::filesystem::rename(temporary, target);
}

}  // namespace

ModelInstallationService::ModelInstallationService(std::shared_ptr<GgufModelStore> store,
                                                   Catalog catalog)
    : store_(std::move(store)), catalog_(std::move(catalog)) {
    if (!catalog_) {
        catalog_ = [] { return localChatModelCatalog(); };
    }
}

LocalChatModel ModelInstallationService::requireChatModel(const std::string& modelId) const {
    for (auto& entry : catalog_()) {
        if (entry.id == modelId) {
            // A digest checked into the build wins over the one taken from the hub.
            if (entry.sha256.empty()) {
                entry.sha256 = storedDigest(modelPathFor(entry), entry).value_or("");
            }
            return std::move(entry);
        }
    }
    throw std::invalid_argument("Unknown local chat model (modelId)");
}

std::filesystem::path ModelInstallationService::modelPathFor(const LocalChatModel& entry) const {
    return store_->modelPath(entry.fileName);
}

Task<LocalModelIntegrityStatus> ModelInstallationService::checkIntegrity(std::string modelId) {
    const auto entry = requireChatModel(modelId);
    if (entry.runtime != LocalModelRuntime::llamaCpp) {
        co_return LocalModelIntegrityStatus::notInstalled;  // nothing installs it here
    }
    const auto path = modelPathFor(entry);
    const auto length = fileSizeIfExists(path);
    if (!length) {
        co_return LocalModelIntegrityStatus::notInstalled;
    }
    if (*length != entry.fileSizeBytes) {
        co_return LocalModelIntegrityStatus::outdated;
    }
    co_return std::filesystem::exists(verificationPendingMarker(path))
        ? LocalModelIntegrityStatus::unverified
        : LocalModelIntegrityStatus::ready;
}

Task<void> ModelInstallationService::removeInvalidArtifact(LocalChatModel entry) {
    try {
        co_await uninstall(entry.id);
    } catch (const std::exception& error) {
        logError("LOCAL_AI",
                 "Failed to remove invalid " + entry.displayName + " artifact: " + error.what());
    }
}

Task<std::string> ModelInstallationService::publishedDigestFor(LocalChatModel entry) {
    auto lookingUp =
        digestToVerify(store_->newClient(), entry.sha256, entry.downloadUrl, entry.fileSizeBytes);
    const PublishedModelDigest published = co_await std::move(lookingUp);
    if (!published.sha256) {
        logError("LOCAL_AI",
                 entry.displayName + " has no published checksum: " + published.refusal);
        throw MissingModelChecksumException(entry);
    }
    co_return *published.sha256;
}

Task<void> ModelInstallationService::install(std::string modelId, std::function<void(int)> progress,
                                             std::function<void()> verifying) {
    const auto entry = requireChatModel(modelId);
    if (entry.runtime != LocalModelRuntime::llamaCpp) {
        throw std::runtime_error(entry.displayName + " is not packaged for " + kThisPlatform + ".");
    }
    const auto status = co_await checkIntegrity(modelId);
    if (status == LocalModelIntegrityStatus::ready) {
        progress(100);
        co_return;
    }
    // Checked first: gigabytes downloaded without a digest could never be accepted.
    auto digestLookup = publishedDigestFor(entry);
    const std::string digest = co_await std::move(digestLookup);
    const auto path = modelPathFor(entry);
    if (status == LocalModelIntegrityStatus::unverified) {
        progress(100);
    } else {
        co_await writeVerificationPendingMarker(path);
        co_await store_->download(entry.fileSizeBytes, entry.fileName, progress, entry.downloadUrl);
    }
    verifying();
    std::optional<LocalModelIntegrityStatus> problem;
    try {
        co_await verifyModelFile(path, entry.displayName, digest, entry.fileSizeBytes);
    } catch (const ModelFileVerificationException& failure) {
        logError("LOCAL_AI",
                 entry.displayName + " did not pass verification: " + std::string(failure.what()));
        problem = failure.problem == ModelFileVerificationProblem::incomplete
                      ? LocalModelIntegrityStatus::incomplete
                      : LocalModelIntegrityStatus::corrupted;
    }
    if (problem) {
        co_await removeInvalidArtifact(entry);
        throw LocalModelDownloadVerificationException(entry, *problem);
    }
    // Kept with the model: later reads of the entry (its loads and build key) carry it.
    storeDigest(path, verifiedDigestLine(entry, digest));
    const auto result = co_await checkIntegrity(modelId);
    if (result != LocalModelIntegrityStatus::ready) {
        co_await removeInvalidArtifact(entry);
        throw LocalModelUnavailableException(entry, result);
    }
}

Task<void> ModelInstallationService::uninstall(std::string modelId) {
    const auto entry = requireChatModel(modelId);
    co_await store_->deleteFiles(entry.fileName);
    co_await clearVerificationPendingMarker(modelPathFor(entry));
    std::filesystem::remove(verifiedDigestFile(modelPathFor(entry)));
}

}  // namespace kestrova::ai
