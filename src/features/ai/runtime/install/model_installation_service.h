// Puts on-device model files on the disk, proves them whole, tells the state of a model's files
// and removes them. GGUF models go through GgufModelStore; LiteRT-LM models have no runtime on
// this platform and cannot be installed. An entry without a digest in the build is checked
// against the digest the hub publishes for its pinned file, and the verified digest is kept
// beside the model (kVerifiedDigestSuffix), so the entry carries it afterwards.
#pragma once

#include <functional>
#include <memory>
#include <string>

#include "features/ai/runtime/install/gguf_model_store.h"
#include "features/ai/runtime/models/local_model_failures.h"
#include "kestro_llama/gguf_header.h"

namespace kestrova::ai {

inline constexpr const char* kVerifiedDigestSuffix = ".kestro-sha256";
// What the last full read of the model file found, with the file's size and modification time
// then: a file that still matches is not read again.
inline constexpr const char* kCheckedFileSuffix = ".kestro-checked";

// Records that the model file, as it is on the disk now, was read whole and matched `sha256`, so
// its next integrity check does not read it again. Failures to write are logged and ignored.
void recordModelFileChecked(const std::filesystem::path& modelPath, const std::string& sha256);

// What a look at a model's files found. A file whose GGUF header cannot be a model's is
// `corrupted`, with what is wrong with its header; so is a file llama.cpp refused to load.
struct LocalModelFileCheck {
    LocalModelIntegrityStatus status = LocalModelIntegrityStatus::notInstalled;
    std::optional<llama::GgufHeaderProblem> damagedHeader;
    bool refusedLoad = false;
};

class ModelInstallationService {
  public:
    using Catalog = std::function<std::vector<LocalChatModel>()>;

    ModelInstallationService(std::shared_ptr<GgufModelStore> store, Catalog catalog = {});

    // The catalogue entry, with the verified digest kept beside its file when the build has
    // none; std::invalid_argument "Unknown local chat model" otherwise.
    LocalChatModel requireChatModel(const std::string& modelId) const;
    std::filesystem::path modelPathFor(const LocalChatModel& entry) const;

    // A file of the right size must start with a GGUF header this build's llama.cpp reads (a
    // look at its first bytes, every time), and is read whole (on a worker) the first time it is
    // looked at after it was installed or changed, so a damaged one is `corrupted` before any
    // load; a file of another size is `outdated` only when it passed a check once, else a
    // shorter one is `incomplete`.
    Task<LocalModelFileCheck> inspect(std::string modelId);
    // inspect's status.
    Task<LocalModelIntegrityStatus> checkIntegrity(std::string modelId);
    // `cancel` stops the transfer (OperationCancelled); the partial file stays for a resume.
    Task<void> install(std::string modelId, std::function<void(int)> progress,
                       std::function<void()> verifying, CancellationToken cancel = {});
    // llama.cpp refused to load the model's file as it is on the disk now: it counts as damaged
    // (`corrupted`, until the file changes or a download replaces it) unless it matches the
    // digest it was checked against, which puts the refusal on something other than the file.
    // True when it was recorded as damaged.
    Task<bool> recordLoadRefused(std::string modelId);
    // The bytes of an unfinished download of the model kept for a resume, when there are any.
    std::optional<std::int64_t> partialDownloadBytes(const std::string& modelId) const;
    Task<void> uninstall(std::string modelId);

  private:
    Task<void> removeInvalidArtifact(LocalChatModel entry);
    // The model file found damaged and what was recorded of it; an unfinished download stays.
    void removeDamagedFile(const LocalChatModel& entry);
    // The build's digest, else the hub's; MissingModelChecksumException when there is none.
    Task<std::string> publishedDigestFor(LocalChatModel entry);

    std::shared_ptr<GgufModelStore> store_;
    Catalog catalog_;
};

}  // namespace kestrova::ai
