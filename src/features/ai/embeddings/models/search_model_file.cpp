/*
 * Derives what the app needs to know about the search model's file from its hub path: the file
 * name, the addresses, and whether it can be installed. The pinned file takes its path from the
 * build settings first, because its digest is then looked up by file name. Paths given by the hub
 * are split and checked one segment at a time.
 */
#include "features/ai/embeddings/models/search_model_file.h"

#include "features/ai/runtime/install/published_model_digest.h"
#include "features/ai/runtime/models/local_chat_model.h"

namespace kestrova::embeddings {

std::string SearchModelFile::fileName() const {
    const auto slash = hubPath.rfind('/');
    return slash == std::string::npos ? hubPath : hubPath.substr(slash + 1);
}

std::string SearchModelFile::address(const std::string& hub) const {
    return hub + hubPath;
}

std::string SearchModelFile::base(const std::string& hub) const {
    const std::string all = address(hub);
    // "/o/r/resolve/c/m.gguf" gives the hub plus "/o/r/resolve/c/"; the + 1 keeps the slash, so a
    // file name can be appended directly.
    return all.substr(0, all.rfind('/') + 1);
}

bool SearchModelFile::offered() const {
    return size > 0 && (!sha256.empty() || ai::pinnedCommitOf(hubPath));
}

SearchModelFile pinnedSearchModelFile() {
    SearchModelFile file{KESTROVA_SEARCH_MODEL_NAME, KESTROVA_SEARCH_MODEL_PATH,
                         static_cast<std::int64_t>(KESTROVA_SEARCH_MODEL_SIZE), ""};
    file.sha256 = ai::publishedModelDigest(file.fileName()).value_or("");
    return file;
}

std::filesystem::path searchModelRootDirectory(const std::filesystem::path& applicationSupport) {
    return applicationSupport / "embeddings" / "search-model";
}

std::optional<std::vector<std::string>> checkedRelativePath(const std::string& path) {
    if (path.empty() || path.front() == '/') {
        return std::nullopt;
    }
    std::vector<std::string> segments;
    std::size_t start = 0;
    while (true) {
        const std::size_t slash = path.find('/', start);
        std::string segment = path.substr(start, slash - start);
        // "a/b" gives {"a", "b"}; "a//b" and "a/" are refused, since a trailing slash leaves one
        // more segment, which is empty.
        if (segment.empty() || segment == "." || segment == ".." ||
            segment.find('\0') != std::string::npos) {
            return std::nullopt;
        }
        segments.push_back(std::move(segment));
        if (slash == std::string::npos) {
            return segments;
        }
        start = slash + 1;
    }
}

}  // namespace kestrova::embeddings
