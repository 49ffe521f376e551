// Proving a downloaded model file whole (exact size, then SHA-256), the marker that says a file
// has not been proven yet, and removing a GGUF model's files.
#pragma once

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>

#include "core/async/task.h"

namespace kestrova::ai {

inline constexpr const char* kVerificationPendingSuffix = ".kestro-verification-pending";
inline constexpr const char* kPartialDownloadSuffix = ".part";

std::filesystem::path verificationPendingMarker(const std::filesystem::path& modelPath);
std::optional<std::int64_t> fileSizeIfExists(const std::filesystem::path& path);

// 64 lower-case hex digits; none when the file cannot be read. Blocking: call on a worker.
std::optional<std::string> sha256OfFile(const std::filesystem::path& path);

Task<void> writeVerificationPendingMarker(std::filesystem::path modelPath);
Task<void> clearVerificationPendingMarker(std::filesystem::path modelPath);
// Fails with ModelFileVerificationException; the size test comes first, so an unfinished file
// is never read. The digest is taken on a worker.
Task<void> verifyModelFile(std::filesystem::path modelPath, std::string displayName,
                           std::string publishedSha256, std::int64_t publishedSize);
// Deletes the model file and then its partial download, each only when present.
Task<void> deleteLlamaModelFiles(std::filesystem::path modelPath);

}  // namespace kestrova::ai
