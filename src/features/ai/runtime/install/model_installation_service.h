// Puts on-device model files on the disk, proves them whole, tells the state of a model's files
// and removes them. GGUF models go through GgufModelStore; LiteRT-LM models have no runtime on
// this platform and cannot be installed.
#pragma once

#include <functional>
#include <memory>
#include <string>

#include "features/ai/runtime/install/gguf_model_store.h"
#include "features/ai/runtime/models/local_model_failures.h"

namespace kestrova::ai {

class ModelInstallationService {
  public:
    using Catalog = std::function<std::vector<LocalChatModel>()>;

    ModelInstallationService(std::shared_ptr<GgufModelStore> store, Catalog catalog = {});

    // The catalogue entry; std::invalid_argument "Unknown local chat model" otherwise.
    LocalChatModel requireChatModel(const std::string& modelId) const;
    std::filesystem::path modelPathFor(const LocalChatModel& entry) const;

    Task<LocalModelIntegrityStatus> checkIntegrity(std::string modelId);
    Task<void> install(std::string modelId, std::function<void(int)> progress,
                       std::function<void()> verifying);
    Task<void> uninstall(std::string modelId);

  private:
    Task<void> removeInvalidArtifact(LocalChatModel entry);

    std::shared_ptr<GgufModelStore> store_;
    Catalog catalog_;
};

}  // namespace kestrova::ai
