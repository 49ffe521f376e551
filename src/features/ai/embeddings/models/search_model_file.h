// The pinned search-model file (a build setting, on the chat catalogue's hub), where it lives
// on disk, and the check every hub-given path passes before it becomes a local path.
#pragma once

#include <cstdint>
#include <filesystem>
#include <map>
#include <optional>
#include <string>
#include <vector>

namespace kestrova::embeddings {

struct SearchModelFile {
    std::string displayName;  // "EmbeddingGemma 300M"
    std::string hubPath;      // "/<owner>/<repo>/resolve/<revision>/<file>.gguf"
    std::int64_t size = 0;    // bytes; 0 when not published for this build
    std::string sha256;       // lower-case hex; empty when not published for this build

    // Whether this build can install it: a size, and a digest of its own or a hub path pinned
    // to a commit (whose digest the hub publishes).
    bool offered() const;
    // The last segment of hubPath.
    std::string fileName() const;
    // "<hub><hubPath>", and that address without the file name ("…/resolve/<revision>/").
    std::string address(const std::string& hub) const;
    std::string base(const std::string& hub) const;
};

// This build's pinned file: path, size and name from the build settings, the digest from the
// model digest file.
SearchModelFile pinnedSearchModelFile();

// "<application support>/embeddings/search-model".
std::filesystem::path searchModelRootDirectory(const std::filesystem::path& applicationSupport);

// The segments of a relative path, or none when it is absolute, names "." or "..", or has an
// empty segment: such a path from the hub is refused, never joined into a local path.
std::optional<std::vector<std::string>> checkedRelativePath(const std::string& path);

}  // namespace kestrova::embeddings
