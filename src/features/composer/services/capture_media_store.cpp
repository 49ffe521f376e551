/*
 * Keeps each media asset as one file directly inside a single folder. Both write paths check the
 * id, build the target name from it, then hand the disk work to a worker and return the file's
 * URI, path and size. Deletion goes the other way, from URI back to path, and acts only on direct
 * children of that folder. The coroutines share no changing state, because each worker job
 * captures its own copies of what it needs.
 */
#include "features/composer/services/capture_media_store.h"

#include <fcntl.h>
#include <glib.h>
#include <unistd.h>

#include <cerrno>
#include <map>
#include <stdexcept>

#include "core/async/worker_pool.h"
#include "core/platform/app_directories.h"
#include "core/platform/atomic_file.h"
#include "core/platform/unique_fd.h"
#include "core/text/case.h"

namespace kestrova::composer {

namespace fs = std::filesystem;

namespace {

// Asset ids are generated UUIDs; anything else never names a file here.
void checkAssetId(const std::string& id) {
    // Hex digits and dashes leave no room for a slash or a dot, so the name built from the id
    // stays a direct child of the folder, which deleteFile requires.
    if (id.empty() || id.find_first_not_of("0123456789abcdefABCDEF-") != std::string::npos)
        throw std::invalid_argument("Invalid media asset id");
}

// Keeps only ASCII letters and digits of the extension, in lower case: ".JPG" gives "<id>.jpg" and
// "tar.gz" gives "<id>.targz". If nothing is left, the file is named by the bare id.
std::string fileName(const std::string& id, const std::string& extension) {
    std::string ext;
    for (const char c : extension) {
        if (g_ascii_isalnum(c))
            ext += g_ascii_tolower(c);
    }
    return ext.empty() ? id : id + "." + ext;
}

std::string uriOf(const fs::path& path) {
    // GLib returns null for a path that is not absolute, so a relative root ends in the exception
    // below.
    g_autofree char* uri = g_filename_to_uri(path.c_str(), nullptr, nullptr);
    if (uri == nullptr)
        throw std::runtime_error("Could not name the stored media file");
    return uri;
}

}  // namespace

std::string extensionForMimeType(std::string_view mimeType) {
    static const std::map<std::string, std::string, std::less<>> table = {
        {"image/png", "png"},     {"image/jpeg", "jpg"},  {"image/gif", "gif"},
        {"image/webp", "webp"},   {"image/bmp", "bmp"},   {"image/tiff", "tiff"},
        {"image/heic", "heic"},   {"image/heif", "heif"}, {"image/avif", "avif"},
        {"image/svg+xml", "svg"}, {"audio/mp4", "m4a"},   {"audio/ogg", "ogg"},
        {"audio/wav", "wav"},     {"audio/mpeg", "mp3"},
    };
    // The whole string must equal a key once lower-cased, so "IMAGE/PNG" gives "png" while a type
    // with parameters after it gives "bin".
    const auto it = table.find(text::toLower(mimeType));
    return it == table.end() ? "bin" : it->second;
}

fs::path LocalCaptureMediaStore::folder() const {
    return root_ ? *root_ : applicationSupportDirectory() / "media_assets";
}

Task<StoredMediaFile> LocalCaptureMediaStore::writeBytes(std::string assetId,
                                                         std::vector<std::uint8_t> bytes,
                                                         std::optional<std::string> extension,
                                                         std::optional<std::string> mimeType) {
    checkAssetId(assetId);
    // A given extension wins even when it is empty; the MIME type is looked up only when there is
    // none.
    const std::string ext = extension ? *extension : extensionForMimeType(mimeType.value_or(""));
    const fs::path target = folder() / fileName(assetId, ext);
    auto writing = runOnWorker([target, bytes = std::move(bytes)] {
        fs::create_directories(target.parent_path());
        writeFileAtomically(
            target, std::string_view(reinterpret_cast<const char*>(bytes.data()), bytes.size()));
        return StoredMediaFile{uriOf(target), target.string(), bytes.size()};
    });
    co_return co_await std::move(writing);
}

Task<StoredMediaFile> LocalCaptureMediaStore::copyFile(std::string assetId, fs::path source,
                                                       std::optional<std::string> extension) {
    checkAssetId(assetId);
    const fs::path target = folder() / fileName(assetId, extension.value_or("bin"));
    auto copying = runOnWorker([target, source] {
        fs::create_directories(target.parent_path());
        UniqueFd in(::open(source.c_str(), O_RDONLY | O_CLOEXEC));
        if (in.get() < 0)
            throw std::runtime_error("Could not open the recording");
        AtomicFileWriter writer(target);
        std::vector<char> buffer(1 << 16);
        for (;;) {
            // Reads at most 64 KiB at a time: a 150,000-byte file can arrive as 65,536, 65,536 and
            // 18,928 bytes, then 0 for the end.
            const ssize_t n = ::read(in.get(), buffer.data(), buffer.size());
            if (n < 0 && errno == EINTR)
                continue;
            if (n < 0)
                throw std::runtime_error("Could not read the recording");
            if (n == 0)
                break;
            writer.append(std::string_view(buffer.data(), static_cast<std::size_t>(n)));
        }
        const auto size = writer.size();
        // Reached only after read has returned 0; a read error leaves by exception without
        // committing.
        writer.commit();
        return StoredMediaFile{uriOf(target), target.string(), size};
    });
    co_return co_await std::move(copying);
}

Task<void> LocalCaptureMediaStore::deleteFile(std::string uri) {
    const fs::path root = folder();
    auto deleting = runOnWorker([uri, root] {
        g_autofree char* path = g_filename_from_uri(uri.c_str(), nullptr, nullptr);
        if (path == nullptr)
            return;
        // Only files of this store are ever removed.
        const fs::path file = fs::weakly_canonical(path);
        // Both sides are resolved first, so symlinks and ".." cannot disguise the real parent. A
        // file in a subfolder does not match either and is left alone.
        if (file.parent_path() != fs::weakly_canonical(root))
            return;
        std::error_code ignored;
        fs::remove(file, ignored);
    });
    co_await std::move(deleting);
}

}  // namespace kestrova::composer
