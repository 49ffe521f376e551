/*
 * Fetches one pinned model file, proves it by its digest and records the proof beside it. install
 * settles the expected digest, downloads if the size on disk differs, verifies, tries a load and
 * then writes the marker. installedModelPath accepts a model only if that marker and the file size
 * fit the pinned file, so disk content decides, not memory. cancel merely sets a flag, which is
 * looked at on each download progress report and once before verification.
 */
#include "features/ai/embeddings/services/search_model_installer.h"

#include <fstream>
#include <nlohmann/json.hpp>
#include <sstream>
#include <stdexcept>

#include "core/async/worker_pool.h"
#include "core/json/json_reader.h"
#include "core/log/debug_log.h"
#include "core/platform/atomic_file.h"
#include "core/time/date_time.h"
#include "features/ai/runtime/install/model_file_verification.h"
#include "features/ai/runtime/install/published_model_digest.h"
#include "features/ai/runtime/models/local_model_failures.h"
#include "services/backend/soup_http_client.h"

namespace kestrova::embeddings {
namespace fs = std::filesystem;
namespace {

constexpr const char* kMarker = "installed.json";

std::optional<std::string> readText(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    if (!in) {
        return std::nullopt;
    }
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

}  // namespace

SearchModelInstaller::SearchModelInstaller(Options options) : options_(std::move(options)) {}

// The folder is the file name without its last extension: "model-v1.gguf" lives in "model-v1"
// under the root. A name without a dot is used whole.
fs::path SearchModelInstaller::modelDirectory() const {
    // One folder per pinned file; a later pin gets a folder of its own.
    const std::string name = options_.file.fileName();
    const auto dot = name.rfind('.');
    return options_.rootDirectory / (dot == std::string::npos ? name : name.substr(0, dot));
}

std::optional<fs::path> SearchModelInstaller::installedModelPath() const {
    // The name must be a single path segment, so that the joined path stays inside the model
    // directory.
    const auto segments = checkedRelativePath(options_.file.fileName());
    if (!segments || segments->size() != 1 || !options_.file.offered()) {
        return std::nullopt;
    }
    const auto text = readText(modelDirectory() / kMarker);
    if (!text) {
        return std::nullopt;
    }
    const auto marker = tryReadJson<nlohmann::json>(*text);
    if (!marker || !marker->is_object() || !marker->contains("sha256") ||
        !(*marker)["sha256"].is_string()) {
        return std::nullopt;
    }
    // A digest in the build must be the one proven; without one, the proof is the hub's digest
    // for this very pinned file.
    const std::string proven = (*marker)["sha256"].get<std::string>();
    // With a digest in the build, the marker must hold the same one. Without it, the marker must
    // name the same hub path and hold a value that digestOfLinkedEtag accepts, so a marker written
    // for another address does not count.
    if (options_.file.sha256.empty()
            ? (!marker->contains("address") || (*marker)["address"] != options_.file.hubPath ||
               !ai::digestOfLinkedEtag(proven))
            : proven != options_.file.sha256) {
        return std::nullopt;
    }
    const fs::path model = modelDirectory() / segments->front();
    // Compares the size only; the content is hashed during install, which keeps this check quick
    // enough to repeat.
    if (ai::fileSizeIfExists(model) != options_.file.size) {
        return std::nullopt;
    }
    return model;
}

std::optional<std::string> SearchModelInstaller::verifiedDigest() const {
    if (!installedModelPath()) {
        return std::nullopt;
    }
    // Reads the marker without further tests because installedModelPath has just established that
    // it exists and that "sha256" is a string.
    const auto marker = tryReadJson<nlohmann::json>(readText(modelDirectory() / kMarker).value());
    return (*marker)["sha256"].get<std::string>();
}

// Returns true whether or not an install is running. install clears the flag when it starts, so a
// cancel made before that does not affect it.
bool SearchModelInstaller::cancel() {
    cancelled_ = true;
    return true;
}

// Removes the whole root, folders of other pins included. Errors are swallowed, so the caller
// isn't told if something stays behind.
void SearchModelInstaller::removeAll() {
    std::error_code ignored;
    fs::remove_all(options_.rootDirectory, ignored);
}

Task<void> SearchModelInstaller::download(const fs::path& target, Progress onProgress) {
    const SearchModelFile& file = options_.file;
    ai::GgufModelStore store(target.parent_path(), options_.clientFactory);
    const std::int64_t size = file.size;
    // Throwing from this callback is how a cancel breaks off the transfer. The catch below takes
    // refusals only, so the cancellation is not reworded there.
    std::function<void(int)> progress = [this, size, &onProgress](int percent) {
        if (cancelled_) {
            throw SearchModelInstallCancelled();
        }
        // Multiplies before dividing: 800 bytes at 37 percent give 296, whereas percent / 100 in
        // integers would stay 0 until the end.
        onProgress({SearchModelInstallStage::downloading, size * percent / 100, size});
    };
    try {
        // Named first: a temporary inside a co_await expression is not safe with this compiler.
        auto fetching =
            store.download(size, target.filename().string(), progress, file.address(options_.hub));
        (void)co_await std::move(fetching);
    } catch (const ai::ModelDownloadRefused& e) {
        // Both statuses are reported as a model not published yet; a 503 would instead name the
        // file and "HTTP 503".
        if (e.status() == 401 || e.status() == 404) {
            throw std::runtime_error("The search model is not published at " +
                                     file.base(options_.hub) + " yet.");
        }
        throw std::runtime_error(file.fileName() + " returned HTTP " + std::to_string(e.status()) +
                                 ".");
    }
}

Task<fs::path> SearchModelInstaller::install(Progress onProgress) {
    // Clears a cancel left from an earlier pause, which would otherwise stop this install too.
    cancelled_ = false;
    if (auto installed = installedModelPath()) {
        co_return *installed;
    }
    const SearchModelFile& file = options_.file;
    const auto segments = checkedRelativePath(file.fileName());
    if (!segments || segments->size() != 1) {
        throw std::runtime_error("The search model file name \"" + file.fileName() +
                                 "\" is not a plain file name.");
    }
    if (!file.offered()) {
        // Never load a file nobody can prove: the chat catalogue's message.
        throw std::runtime_error(file.displayName + " has no published checksum.");
    }
    // The digest is settled before any byte is fetched: a file nobody can prove is never taken.
    auto client = options_.clientFactory ? options_.clientFactory()
                                         : std::make_shared<backend::SoupHttpClient>();
    auto lookingUp = ai::digestToVerify(client, file.sha256, file.address(options_.hub), file.size);
    const ai::PublishedModelDigest published = co_await std::move(lookingUp);
    if (!published.sha256) {
        debugLog(file.displayName + " has no published checksum: " + published.refusal,
                 "SEARCH_MODEL");
        throw std::runtime_error(file.displayName + " has no published checksum.");
    }
    const std::string digest = *published.sha256;
    const fs::path folder = modelDirectory();
    fs::create_directories(folder);
    const fs::path target = folder / segments->front();
    // A file that already has the full size, for example after a pause before verification, is not
    // fetched again, but it still has to pass the digest check below.
    if (ai::fileSizeIfExists(target) != file.size) {
        co_await download(target, onProgress);
    }

    // Catches a cancel that the progress callback did not see, because nothing was downloaded or
    // the last report had already gone by.
    if (cancelled_) {
        throw SearchModelInstallCancelled();
    }
    onProgress({SearchModelInstallStage::verifying, 0, 1});
    bool proven = true;
    try {
        auto verifying = ai::verifyModelFile(target, file.displayName, digest, file.size);
        co_await std::move(verifying);
    } catch (const ai::ModelFileVerificationException& failure) {
        debugLog(file.displayName + " did not pass verification: ", "SEARCH_MODEL", failure.what());
        proven = false;
    }
    // Deleting matters for the next try: a wrong file of the right size would skip the download
    // and fail here again. Errors other than a failed verification leave earlier and keep the
    // file.
    if (!proven) {
        std::error_code ignored;
        fs::remove(target, ignored);
        throw std::runtime_error(file.fileName() +
                                 " does not match the published checksum. It was deleted and will "
                                 "download again.");
    }
    onProgress({SearchModelInstallStage::compiling, 0, 0});
    // Runs before the marker is written, so a file that fails to load is not recorded as
    // installed. It stays on disk, and the next install verifies it again without a download.
    if (options_.testLoad) {
        auto loading = options_.testLoad(target.string());
        co_await std::move(loading);
    }
    // The proven digest stays with the file, so a build without one still knows what it loads.
    const nlohmann::json marker = {{"file", file.fileName()},
                                   {"address", file.hubPath},
                                   {"sha256", digest},
                                   {"installedAt", DateTime::nowUtc().toIso8601String()}};
    // Written atomically, so installedModelPath does not meet half a marker.
    writeFileAtomically(folder / kMarker, marker.dump());
    // Folders of earlier pins go; stray files in the root stay.
    std::error_code ignored;
    // Comes after the marker, so earlier models go only once the new one is recorded. Entries and
    // folder are built from the same root path, which lets a plain path comparison spare the
    // current folder.
    for (const auto& entry : fs::directory_iterator(options_.rootDirectory, ignored)) {
        if (entry.is_directory() && entry.path() != folder) {
            fs::remove_all(entry.path(), ignored);
        }
    }
    co_return target;
}

}  // namespace kestrova::embeddings
