#include "features/ai/runtime/install/model_installation_service.h"

#include <stdexcept>

#include <glib.h>
#include "features/ai/runtime/install/model_file_verification.h"

namespace kestrova::ai {
namespace {

void logError(const char* tag, const std::string& message) {
    g_message("%s: %s", tag, message.c_str());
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
    if (entry.sha256.empty()) {
        throw MissingModelChecksumException(entry);
    }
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
        co_await verifyModelFile(path, entry.displayName, entry.sha256, entry.fileSizeBytes);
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
}

}  // namespace kestrova::ai
