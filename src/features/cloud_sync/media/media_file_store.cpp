/*
 * Reads and writes media files in one folder, refusing to read a path that resolves outside it and
 * replacing a file only once its new content is complete.
 */
#include "features/cloud_sync/media/media_file_store.h"

#include <fcntl.h>
#include <glib.h>
#include <unistd.h>

#include <fstream>
#include <iterator>
#include <stdexcept>

#include "db/tables/media_assets.h"

namespace kestrova::cloud_sync {
namespace {

// Compares resolved paths component by component: for /data/media, /data/media/a.jpg is inside,
// but /data/media2/a.jpg is not, as a plain string prefix test would claim.
bool inside(const std::filesystem::path& folder, const std::filesystem::path& path) {
    const auto base = std::filesystem::weakly_canonical(folder);
    const auto target = std::filesystem::weakly_canonical(path);
    const auto mismatch = std::mismatch(base.begin(), base.end(), target.begin(), target.end());
    return mismatch.first == base.end();
}

}  // namespace

std::optional<std::vector<std::uint8_t>> MediaFileStore::read(const std::string& location) const {
    // Rows written by the editor hold a file URI, rows written here a plain path.
    std::string path = location;
    if (location.starts_with("file:")) {
        // Returns null for a malformed URI; the path then stays empty and is refused below.
        gchar* converted = g_filename_from_uri(location.c_str(), nullptr, nullptr);
        path = converted != nullptr ? converted : "";
        g_free(converted);
    }
    if (path.empty() || !inside(folder_, path)) {
        return std::nullopt;
    }
    std::ifstream in(path, std::ios::binary);
    if (!in) {
        return std::nullopt;
    }
    std::vector<std::uint8_t> bytes((std::istreambuf_iterator<char>(in)),
                                    std::istreambuf_iterator<char>());
    // An empty file counts as absent, so downloadAsset fetches it again.
    if (bytes.empty()) {
        return std::nullopt;
    }
    return bytes;
}

std::string MediaFileStore::write(const db::MediaAsset& asset,
                                  const std::vector<std::uint8_t>& bytes) const {
    // The name is built first, so a refused asset id throws before anything is created on disk.
    const std::filesystem::path target =
        folder_ / db::downloadedMediaFileName(asset, extensionForMime_);
    std::filesystem::create_directories(folder_);
    const std::filesystem::path temp = target.string() + ".part";
    {
        std::ofstream out(temp, std::ios::binary | std::ios::trunc);
        out.write(reinterpret_cast<const char*>(bytes.data()),
                  static_cast<std::streamsize>(bytes.size()));
        // A failed open or write leaves the stream in an error state, so this one check covers
        // them too.
        if (!out.flush()) {
            throw std::runtime_error("Could not write " + temp.string());
        }
    }
    // Synced before the rename, so that after a crash the final name does not stand for content
    // that never reached the disk.
    if (const int fd = ::open(temp.c_str(), O_RDONLY); fd >= 0) {
        ::fsync(fd);
        ::close(fd);
    }
    std::filesystem::rename(temp, target);
    return target.string();
}

}  // namespace kestrova::cloud_sync
