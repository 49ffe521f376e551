// SearchModelInstaller: fetches the pinned GGUF search model from the hub into its own folder
// (resume, restart on 200, exact size), proves it against the build's SHA-256 or, without one,
// the hub's for the pinned commit (the chat models' path), test-loads it with llama.cpp and
// marks the folder installed with "installed.json", which keeps the proven digest.
#pragma once

#include <atomic>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>

#include "core/async/task.h"
#include "features/ai/embeddings/models/search_model_file.h"
#include "features/ai/embeddings/models/search_model_install_state.h"
#include "features/ai/runtime/install/gguf_model_store.h"

namespace kestrova::embeddings {

class SearchModelInstaller {
  public:
    struct Options {
        std::filesystem::path rootDirectory;  // "<application support>/embeddings/search-model"
        SearchModelFile file;
        std::string hub;  // the model hub's base address
        ai::GgufModelStore::ClientFactory clientFactory;
        // Fails when llama.cpp cannot load the file as an embedding model.
        std::function<Task<void>(std::string path)> testLoad;
    };
    using Progress = std::function<void(SearchModelInstallProgress)>;

    explicit SearchModelInstaller(Options options);

    const std::filesystem::path& rootDirectory() const { return options_.rootDirectory; }
    std::filesystem::path modelDirectory() const;
    const SearchModelFile& file() const { return options_.file; }
    // The model file when "installed.json" names the pinned digest and the file has its size.
    std::optional<std::filesystem::path> installedModelPath() const;
    // The digest the installed file was proven against; none while not installed.
    std::optional<std::string> verifiedDigest() const;

    // The installed model file. Fails with SearchModelInstallCancelled after cancel(), and with
    // the user-facing message of any other failure.
    Task<std::filesystem::path> install(Progress onProgress);
    // Deletes the root folder with everything in it.
    void removeAll();
    bool cancel();

  private:
    Task<void> download(const std::filesystem::path& target, Progress onProgress);

    Options options_;
    std::atomic<bool> cancelled_{false};
};

}  // namespace kestrova::embeddings
