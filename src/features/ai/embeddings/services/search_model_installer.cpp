#include "features/ai/embeddings/services/search_model_installer.h"

#include <fstream>
#include <nlohmann/json.hpp>
#include <sstream>
#include <stdexcept>

#include "core/async/worker_pool.h"
#include "core/json/json_reader.h"
#include "core/platform/atomic_file.h"
#include "core/time/date_time.h"
#include "features/ai/runtime/install/model_file_verification.h"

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

fs::path SearchModelInstaller::modelDirectory() const {
    // One folder per pinned file; a later pin gets a folder of its own.
    const std::string name = options_.file.fileName();
    const auto dot = name.rfind('.');
    return options_.rootDirectory / (dot == std::string::npos ? name : name.substr(0, dot));
}

std::optional<fs::path> SearchModelInstaller::installedModelPath() const {
    const auto segments = checkedRelativePath(options_.file.fileName());
    if (!segments || segments->size() != 1 || options_.file.sha256.empty()) {
        return std::nullopt;
    }
    const auto text = readText(modelDirectory() / kMarker);
    if (!text) {
        return std::nullopt;
    }
    const auto marker = tryReadJson<nlohmann::json>(*text);
    if (!marker || !marker->is_object() || !marker->contains("sha256") ||
        !(*marker)["sha256"].is_string() ||
        (*marker)["sha256"].get<std::string>() != options_.file.sha256) {
        return std::nullopt;
    }
    const fs::path model = modelDirectory() / segments->front();
    if (ai::fileSizeIfExists(model) != options_.file.size) {
        return std::nullopt;
    }
    return model;
}

bool SearchModelInstaller::cancel() {
    cancelled_ = true;
    return true;
}

void SearchModelInstaller::removeAll() {
    std::error_code ignored;
    fs::remove_all(options_.rootDirectory, ignored);
}

Task<void> SearchModelInstaller::download(const fs::path& target, Progress onProgress) {
    const SearchModelFile& file = options_.file;
    ai::GgufModelStore store(target.parent_path(), options_.clientFactory);
    const std::int64_t size = file.size;
    std::function<void(int)> progress = [this, size, &onProgress](int percent) {
        if (cancelled_) {
            throw SearchModelInstallCancelled();
        }
        onProgress({SearchModelInstallStage::downloading, size * percent / 100, size});
    };
    try {
        // Named first: a temporary inside a co_await expression is not safe with this compiler.
        auto fetching =
            store.download(size, target.filename().string(), progress, file.address(options_.hub));
        (void)co_await std::move(fetching);
    } catch (const ai::ModelDownloadRefused& e) {
        if (e.status() == 401 || e.status() == 404) {
            throw std::runtime_error("The search model is not published at " +
                                     file.base(options_.hub) + " yet.");
        }
        throw std::runtime_error(file.fileName() + " returned HTTP " + std::to_string(e.status()) +
                                 ".");
    }
}

Task<fs::path> SearchModelInstaller::install(Progress onProgress) {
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
    if (file.sha256.empty() || file.size <= 0) {
        // Never load a file nobody can prove: the chat catalogue's message.
        throw std::runtime_error(file.displayName + " has no published checksum.");
    }
    const fs::path folder = modelDirectory();
    fs::create_directories(folder);
    const fs::path target = folder / segments->front();
    if (ai::fileSizeIfExists(target) != file.size) {
        co_await download(target, onProgress);
    }

    if (cancelled_) {
        throw SearchModelInstallCancelled();
    }
    onProgress({SearchModelInstallStage::verifying, 0, 1});
    auto hashing = runOnWorker([target] { return ai::sha256OfFile(target); });
    const auto digest = co_await std::move(hashing);
    if (digest != file.sha256) {
        std::error_code ignored;
        fs::remove(target, ignored);
        throw std::runtime_error(file.fileName() +
                                 " does not match the published checksum. It was deleted and will "
                                 "download again.");
    }
    onProgress({SearchModelInstallStage::compiling, 0, 0});
    if (options_.testLoad) {
        auto loading = options_.testLoad(target.string());
        co_await std::move(loading);
    }
    const nlohmann::json marker = {{"file", file.fileName()},
                                   {"sha256", file.sha256},
                                   {"installedAt", DateTime::nowUtc().toIso8601String()}};
    writeFileAtomically(folder / kMarker, marker.dump());
    // Folders of earlier pins go; stray files in the root stay.
    std::error_code ignored;
    for (const auto& entry : fs::directory_iterator(options_.rootDirectory, ignored)) {
        if (entry.is_directory() && entry.path() != folder) {
            fs::remove_all(entry.path(), ignored);
        }
    }
    co_return target;
}

}  // namespace kestrova::embeddings
