#include "features/ai/runtime/install/model_installation_service.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <fstream>
#include <stdexcept>
#include <system_error>

#include <glib.h>
#include "core/async/worker_pool.h"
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
void writeBesideModel(const std::filesystem::path& target, const std::string& line) {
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

void storeDigest(const std::filesystem::path& modelPath, const std::string& line) {
    writeBesideModel(verifiedDigestFile(modelPath), line);
}

std::filesystem::path checkedFile(const std::filesystem::path& modelPath) {
    return modelPath.string() + kCheckedFileSuffix;
}

// The file as it is on the disk now: its size and modification time. Any write changes them, so
// a file that matches its record is the file that was checked.
struct FileStamp {
    std::int64_t size = 0;
    std::int64_t mtimeNs = 0;
};

std::optional<FileStamp> stampOf(const std::filesystem::path& path) {
    struct stat info {};
    if (::stat(path.c_str(), &info) != 0) {
        return std::nullopt;
    }
    return FileStamp{
        static_cast<std::int64_t>(info.st_size),
        static_cast<std::int64_t>(info.st_mtim.tv_sec) * 1000000000 + info.st_mtim.tv_nsec};
}

// `refused`: llama.cpp would not load the file, whose digest was not known to be right.
enum class CheckedAs { whole, damaged, refused };

const char* checkedWord(CheckedAs verdict) {
    switch (verdict) {
        case CheckedAs::whole:
            return "whole";
        case CheckedAs::damaged:
            return "damaged";
        case CheckedAs::refused:
            break;
    }
    return "refused";
}

struct CheckedRecord {
    CheckedAs verdict = CheckedAs::whole;
    FileStamp stamp;
    std::string digest;
};

// "<whole|damaged|refused> <size> <mtime ns> <digest>": what the last full check of the file
// found, or that llama.cpp refused it ("-" for a digest not known then).
std::optional<CheckedRecord> readChecked(const std::filesystem::path& modelPath) {
    std::ifstream in(checkedFile(modelPath));
    std::string verdict;
    CheckedRecord record;
    if (!(in >> verdict >> record.stamp.size >> record.stamp.mtimeNs >> record.digest)) {
        return std::nullopt;
    }
    for (const CheckedAs kind : {CheckedAs::whole, CheckedAs::damaged, CheckedAs::refused}) {
        if (verdict == checkedWord(kind)) {
            record.verdict = kind;
            return record;
        }
    }
    return std::nullopt;
}

void writeChecked(const std::filesystem::path& modelPath, CheckedAs verdict, FileStamp stamp,
                  const std::string& digest) {
    try {
        writeBesideModel(checkedFile(modelPath), std::string(checkedWord(verdict)) + " " +
                                                     std::to_string(stamp.size) + " " +
                                                     std::to_string(stamp.mtimeNs) + " " +
                                                     (digest.empty() ? "-" : digest) + "\n");
    } catch (const std::exception& error) {
        // Not kept: the next check reads the file again.
        logError("LOCAL_AI", std::string("Could not keep a model check: ") + error.what());
    }
}

LocalModelFileCheck found(LocalModelIntegrityStatus status) {
    return {status, std::nullopt};
}

bool sameStamp(const FileStamp& a, const FileStamp& b) {
    return a.size == b.size && a.mtimeNs == b.mtimeNs;
}

}  // namespace

void recordModelFileChecked(const std::filesystem::path& modelPath, const std::string& sha256) {
    if (const auto stamp = stampOf(modelPath)) {
        writeChecked(modelPath, CheckedAs::whole, *stamp, sha256);
    }
}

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
    auto inspecting = inspect(std::move(modelId));
    co_return (co_await std::move(inspecting)).status;
}

Task<LocalModelFileCheck> ModelInstallationService::inspect(std::string modelId) {
    const auto entry = requireChatModel(modelId);
    if (entry.runtime != LocalModelRuntime::llamaCpp) {
        co_return LocalModelFileCheck{};  // nothing installs it here
    }
    const auto path = modelPathFor(entry);
    const auto length = fileSizeIfExists(path);
    if (!length) {
        co_return found(LocalModelIntegrityStatus::notInstalled);
    }
    const auto stamp = stampOf(path);
    const auto checked = readChecked(path);
    const bool vouched = stamp && checked && sameStamp(checked->stamp, *stamp);
    if (*length != entry.fileSizeBytes) {
        // Another build than the catalogue's only when this very file passed a check once;
        // a shorter file of unknown origin is a download cut short.
        if (vouched && checked->verdict == CheckedAs::whole) {
            co_return found(LocalModelIntegrityStatus::outdated);
        }
        co_return found(*length < entry.fileSizeBytes ? LocalModelIntegrityStatus::incomplete
                                                      : LocalModelIntegrityStatus::outdated);
    }
    if (std::filesystem::exists(verificationPendingMarker(path))) {
        co_return found(LocalModelIntegrityStatus::unverified);
    }
    // A few kilobytes, looked at every time: a file that cannot be a model is never offered for
    // a load, whether or not there is a digest to read it against.
    auto headerReading = runOnWorker([path] { return llama::checkGgufHeaderOfFile(path); });
    const llama::GgufHeaderCheck header = co_await std::move(headerReading);
    if (header.problem) {
        logError("LOCAL_AI", entry.displayName + " is damaged: its file has " +
                                 llama::describeGgufHeaderProblem(*header.problem));
        co_return LocalModelFileCheck{LocalModelIntegrityStatus::corrupted, header.problem};
    }
    if (vouched && checked->verdict == CheckedAs::refused) {
        // The header looks like a model's, but llama.cpp would not load this very file.
        LocalModelFileCheck refused = found(LocalModelIntegrityStatus::corrupted);
        refused.refusedLoad = true;
        co_return refused;
    }
    if (vouched && checked->digest == entry.sha256) {
        co_return found(checked->verdict == CheckedAs::whole
                            ? LocalModelIntegrityStatus::ready
                            : LocalModelIntegrityStatus::corrupted);
    }
    if (entry.sha256.empty() || !stamp) {
        // No digest to read it against: its header is all there is to go on.
        co_return found(LocalModelIntegrityStatus::ready);
    }
    // Not checked since it was installed or since it changed: read it whole once before it is
    // offered for a load, so a damaged file is named as such instead of failing in the runtime.
    auto reading = runOnWorker([path] { return sha256OfFile(path); });
    const std::optional<std::string> digest = co_await std::move(reading);
    if (!digest) {
        co_return found(LocalModelIntegrityStatus::corrupted);
    }
    const CheckedAs verdict = *digest == entry.sha256 ? CheckedAs::whole : CheckedAs::damaged;
    if (verdict == CheckedAs::damaged) {
        logError("LOCAL_AI",
                 entry.displayName + " does not match its checksum: the file is damaged");
    }
    writeChecked(path, verdict, *stamp, entry.sha256);
    co_return found(verdict == CheckedAs::whole ? LocalModelIntegrityStatus::ready
                                                : LocalModelIntegrityStatus::corrupted);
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

Task<bool> ModelInstallationService::recordLoadRefused(std::string modelId) {
    const auto entry = requireChatModel(modelId);
    if (entry.runtime != LocalModelRuntime::llamaCpp) {
        co_return false;
    }
    const auto path = modelPathFor(entry);
    const auto stamp = stampOf(path);
    if (!stamp) {
        co_return false;  // gone meanwhile: its check says so
    }
    const auto checked = readChecked(path);
    if (!entry.sha256.empty() && checked && sameStamp(checked->stamp, *stamp) &&
        checked->verdict == CheckedAs::whole && checked->digest == entry.sha256) {
        // The very bytes that were published: a download again would bring the same file.
        logError("LOCAL_AI", "llama.cpp did not load " + entry.displayName +
                                 ", whose file matches its checksum");
        co_return false;
    }
    logError("LOCAL_AI", "llama.cpp did not load " + entry.displayName + ": the file is damaged");
    auto writing = runOnWorker([path, stamp = *stamp, digest = entry.sha256] {
        writeChecked(path, CheckedAs::refused, stamp, digest);
        return true;
    });
    co_return co_await std::move(writing);
}

std::optional<std::int64_t> ModelInstallationService::partialDownloadBytes(
    const std::string& modelId) const {
    const auto entry = requireChatModel(modelId);
    if (entry.runtime != LocalModelRuntime::llamaCpp) {
        return std::nullopt;
    }
    return store_->partialBytes(entry.fileName);
}

Task<void> ModelInstallationService::install(std::string modelId, std::function<void(int)> progress,
                                             std::function<void()> verifying,
                                             CancellationToken cancel) {
    const auto entry = requireChatModel(modelId);
    if (entry.runtime != LocalModelRuntime::llamaCpp) {
        throw std::runtime_error(entry.displayName + " is not packaged for " + kThisPlatform + ".");
    }
    const auto status = co_await checkIntegrity(modelId);
    if (status == LocalModelIntegrityStatus::ready) {
        progress(100);
        co_return;
    }
    if (status == LocalModelIntegrityStatus::corrupted) {
        // Nothing of a damaged file is worth keeping, and it must not stand in for the model
        // while the clean copy arrives.
        removeDamagedFile(entry);
    }
    // Checked first: gigabytes downloaded without a digest could never be accepted.
    auto digestLookup = publishedDigestFor(entry);
    const std::string digest = co_await std::move(digestLookup);
    const auto path = modelPathFor(entry);
    if (status == LocalModelIntegrityStatus::unverified) {
        progress(100);
    } else {
        co_await writeVerificationPendingMarker(path);
        co_await store_->download(entry.fileSizeBytes, entry.fileName, progress, entry.downloadUrl,
                                  cancel);
    }
    verifying();
    const auto stampBeforeCheck = stampOf(path);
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
    // The file just read whole is not read again at its first load.
    if (stampBeforeCheck && sameStamp(*stampBeforeCheck, stampOf(path).value_or(FileStamp{}))) {
        writeChecked(path, CheckedAs::whole, *stampBeforeCheck, digest);
    }
    const auto result = co_await checkIntegrity(modelId);
    if (result != LocalModelIntegrityStatus::ready) {
        co_await removeInvalidArtifact(entry);
        throw LocalModelUnavailableException(entry, result);
    }
}

void ModelInstallationService::removeDamagedFile(const LocalChatModel& entry) {
    const auto path = modelPathFor(entry);
    for (const auto& file : {path, verifiedDigestFile(path), checkedFile(path)}) {
        std::error_code error;
        std::filesystem::remove(file, error);
        if (error) {
            // The download's rename replaces it all the same.
            logError("LOCAL_AI", "Could not remove a damaged " + entry.displayName +
                                     " file: " + error.message());
        }
    }
}

Task<void> ModelInstallationService::uninstall(std::string modelId) {
    const auto entry = requireChatModel(modelId);
    co_await store_->deleteFiles(entry.fileName);
    co_await clearVerificationPendingMarker(modelPathFor(entry));
    std::filesystem::remove(verifiedDigestFile(modelPathFor(entry)));
    std::filesystem::remove(checkedFile(modelPathFor(entry)));
}

}  // namespace kestrova::ai
