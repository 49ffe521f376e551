/*
 * Keeps media assets as single files in one folder, converts asset ids to in-app links and back,
 * and hashes content. A write goes to a temporary sibling that is synced and then renamed to the
 * final name, and the caller gets a file URI back. Reads and deletes send such a location through
 * confinedPath, which resolves it and rejects what does not lie directly in the folder. The sweep
 * works from the other side: it lists the folder and compares the id part of the names with the
 * known ids. The store holds nothing but the folder path.
 */
#include "features/thought_editor/media/local_media_store.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <glib.h>
#include <openssl/evp.h>

#include <array>
#include <cerrno>
#include <fstream>
#include <iterator>
#include <stdexcept>
#include <system_error>

#include "core/platform/app_directories.h"
#include "core/text/case.h"
#include "core/text/percent.h"
#include "core/text/whitespace.h"
#include "features/thought_editor/media/media_types.h"

namespace kestrova::media {
namespace {

// Both constants have to stay lower case, because assetIdFromMediaUri compares them with
// lower-cased input.
constexpr std::string_view kScheme = "kestrova-media";
constexpr std::string_view kHost = "asset";

// Closes the descriptor on scope exit, also when an exception leaves writeAsset. A negative value
// means nothing is open.
struct Fd {
    int fd = -1;
    ~Fd() {
        if (fd >= 0) {
            ::close(fd);
        }
    }
};

// Reads errno at the moment of the call, so a caller that does cleanup first must put the original
// value back.
[[noreturn]] void throwErrno(const std::string& what) {
    throw std::system_error(errno, std::generic_category(), what);
}

std::optional<std::filesystem::path> pathOfLocation(const std::string& location) {
    if (location.starts_with("/")) {
        return std::filesystem::path(location);  // rows written by older sync code hold paths
    }
    gchar* scheme = g_uri_parse_scheme(location.c_str());
    const bool isFile = scheme != nullptr && text::toLower(scheme) == "file";
    g_free(scheme);
    if (!isFile) {
        return std::nullopt;
    }
    gchar* path = g_filename_from_uri(location.c_str(), nullptr, nullptr);
    if (path == nullptr) {
        return std::nullopt;
    }
    std::filesystem::path out(path);
    g_free(path);
    return out;
}

}  // namespace

std::string storedFileExtension(const std::optional<std::string>& extensionHint,
                                const std::optional<std::string>& mimeType) {
    if (auto ext = normalizeFileExtension(extensionHint)) {
        return *ext;
    }
    // A PNG type without a usable hint skips the table and ends as "bin", while a hint of "png" is
    // taken before this point.
    if (mimeType && text::toLower(*mimeType) != "image/png") {
        if (auto ext = fileExtensionForMimeType(mimeType)) {
            return *ext;
        }
    }
    return "bin";
}

// The id is trimmed before it is encoded, so outer whitespace does not survive the round trip
// through assetIdFromMediaUri.
std::string mediaUriForAsset(std::string_view assetId) {
    const auto id = text::trim(assetId);
    if (id.empty()) {
        return {};
    }
    return std::string(kScheme) + "://" + std::string(kHost) + "/" +
           text::percentEncodePath(id, true);
}

std::optional<std::string> assetIdFromMediaUri(const std::optional<std::string>& value) {
    if (!value) {
        return std::nullopt;
    }
    // The ENCODED flag leaves percent-escapes alone, so they are decoded just once below: "%2541"
    // becomes "%41". Without the flag GLib would decode first and the second pass would give "A".
    GUri* uri = g_uri_parse(value->c_str(), G_URI_FLAGS_ENCODED, nullptr);
    if (uri == nullptr) {
        return std::nullopt;
    }
    const char* scheme = g_uri_get_scheme(uri);
    const char* host = g_uri_get_host(uri);
    std::optional<std::string> out;
    if (scheme != nullptr && host != nullptr && text::toLower(scheme) == kScheme &&
        text::toLower(host) == kHost) {
        // GLib gives an empty path rather than null. The view points into `uri`, so the text must
        // be copied before the unref.
        std::string_view path = g_uri_get_path(uri);
        while (path.starts_with('/')) {
            path.remove_prefix(1);
        }
        const std::string rest(text::trim(path));
        if (!rest.empty()) {
            // Text that cannot be decoded is used as it stands. The id is not validated here:
            // "a%2Fb" comes out as "a/b", which isValidAssetId refuses later.
            out = text::percentDecode(rest).value_or(rest);
        }
    }
    g_uri_unref(uri);
    return out;
}

std::string sha256Hex(std::span<const std::uint8_t> bytes) {
    std::array<unsigned char, EVP_MAX_MD_SIZE> digest{};
    unsigned int length = 0;
    if (EVP_Digest(bytes.data(), bytes.size(), digest.data(), &length, EVP_sha256(), nullptr) !=
        1) {
        throw std::runtime_error("SHA-256 failed");
    }
    static constexpr char kHex[] = "0123456789abcdef";
    std::string out;
    // Each byte gives two digits, high half first: 0xAF becomes "af", and the 32 bytes of SHA-256
    // become 64 digits.
    for (unsigned int i = 0; i < length; ++i) {
        out += kHex[digest[i] >> 4];
        out += kHex[digest[i] & 0xF];
    }
    return out;
}

// A separator would turn the id into a path through other folders, and a NUL would cut the name
// short in C calls. Dots inside a name are fine: "a..b" passes, ".." alone does not.
bool isValidAssetId(std::string_view assetId) {
    return !assetId.empty() && assetId != "." && assetId != ".." &&
           assetId.find_first_of("/\\") == std::string_view::npos &&
           assetId.find('\0') == std::string_view::npos;
}

LocalMediaStore::LocalMediaStore() : folder_(applicationSupportDirectory() / kMediaFolderName) {}

// Computes the name without looking at the disk. With no MIME type to fall back on, an extension
// that cleans to nothing becomes "bin".
std::optional<std::filesystem::path> LocalMediaStore::assetPath(std::string_view assetId,
                                                                std::string_view extension) const {
    if (!isValidAssetId(assetId)) {
        return std::nullopt;
    }
    return folder_ / (std::string(assetId) + "." + storedFileExtension(std::string(extension), {}));
}

std::string LocalMediaStore::writeAsset(std::string_view assetId,
                                        std::span<const std::uint8_t> bytes,
                                        const std::optional<std::string>& extensionHint,
                                        const std::optional<std::string>& mimeType) const {
    if (!isValidAssetId(assetId)) {
        throw std::invalid_argument("Invalid asset id");
    }
    std::filesystem::create_directories(folder_);
    const auto target =
        folder_ / (std::string(assetId) + "." + storedFileExtension(extensionHint, mimeType));
    // The temporary file sits beside the target so that the rename stays on one file system.
    // sweepOrphanFiles knows this suffix, so change both together.
    const std::string temp = target.string() + ".part";
    {
        ::unlink(temp.c_str());
        // O_EXCL fails if the name exists, even as a symbolic link, which is why a leftover is
        // unlinked first. Mode 0600 keeps the file to its owner.
        Fd out{::open(temp.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600)};
        if (out.fd < 0) {
            throwErrno("Could not create " + temp);
        }
        std::size_t done = 0;
        // write may take fewer bytes than offered: if 6 of 10 go out, the next round starts at
        // offset 6 with 4 left. Empty input skips the loop and leaves an empty file.
        while (done < bytes.size()) {
            const ssize_t n = ::write(out.fd, bytes.data() + done, bytes.size() - done);
            if (n < 0 && errno == EINTR) {
                continue;
            }
            if (n <= 0) {
                // unlink may overwrite errno, so the write's own error is kept and restored for
                // throwErrno.
                const int saved = errno;
                ::unlink(temp.c_str());
                errno = saved;
                throwErrno("Could not write " + temp);
            }
            done += static_cast<std::size_t>(n);
        }
        // Syncing before the rename keeps the final name from pointing at content that a crash
        // could lose.
        if (::fsync(out.fd) != 0) {
            const int saved = errno;
            ::unlink(temp.c_str());
            errno = saved;
            throwErrno("Could not sync " + temp);
        }
    }
    std::filesystem::rename(temp, target);
    // GLib needs an absolute path here and answers null for a relative one, so the folder has to
    // be absolute.
    gchar* uri = g_filename_to_uri(target.c_str(), nullptr, nullptr);
    if (uri == nullptr) {
        throw std::runtime_error("Could not name " + target.string());
    }
    std::string location(uri);
    g_free(uri);
    return location;
}

std::optional<std::filesystem::path> LocalMediaStore::confinedPath(
    const std::optional<std::string>& location) const {
    if (!location || location->empty()) {
        return std::nullopt;
    }
    const auto path = pathOfLocation(*location);
    if (!path || !path->is_absolute()) {
        return std::nullopt;
    }
    std::error_code ec;
    // The folder is resolved too; otherwise a folder reached through a link would not equal the
    // resolved parent of its own files.
    const auto base = std::filesystem::weakly_canonical(folder_, ec);
    if (ec) {
        return std::nullopt;
    }
    // Symbolic links and ".." are resolved first, so only a file whose real place is directly
    // inside the folder passes.
    const auto real = std::filesystem::weakly_canonical(*path, ec);
    // With base "/m", "/m/a.png" passes, while "/m/sub/a.png" fails because its parent is
    // "/m/sub".
    if (ec || real.parent_path() != base || !isValidAssetId(real.filename().string())) {
        return std::nullopt;
    }
    // Callers get the resolved path, so they act on the path that was checked and not on the text
    // of the location.
    return real;
}

std::optional<std::vector<std::uint8_t>> LocalMediaStore::readLocalFileBytes(
    const std::optional<std::string>& location) const {
    const auto path = confinedPath(location);
    if (!path) {
        return std::nullopt;
    }
    std::error_code ec;
    if (!std::filesystem::is_regular_file(*path, ec)) {
        return std::nullopt;
    }
    // A missing file was already answered with none above; a file that exists but cannot be opened
    // throws instead.
    std::ifstream in(*path, std::ios::binary);
    if (!in) {
        throw std::system_error(errno, std::generic_category(), "Could not read " + path->string());
    }
    return std::vector<std::uint8_t>((std::istreambuf_iterator<char>(in)),
                                     std::istreambuf_iterator<char>());
}

void LocalMediaStore::deleteLocalFile(const std::optional<std::string>& location) const {
    const auto path = confinedPath(location);
    if (!path) {
        return;
    }
    std::error_code ec;
    if (!std::filesystem::is_regular_file(*path, ec)) {
        return;
    }
    // This overload throws when the deletion fails, but a file that has vanished since the check
    // is no error.
    std::filesystem::remove(*path);
}

std::size_t LocalMediaStore::sweepOrphanFiles(const std::set<std::string>& knownAssetIds,
                                              std::chrono::seconds minAge) const {
    std::error_code ec;
    std::filesystem::directory_iterator it(folder_, ec);
    if (ec) {
        return 0;
    }
    const auto now = std::filesystem::file_time_type::clock::now();
    std::size_t removed = 0;
    for (const auto& entry : it) {
        if (!entry.is_regular_file(ec)) {
            continue;
        }
        std::string name = entry.path().filename().string();
        // "a1.png.part" is treated as "a1.png", so an unfinished write for a known asset is kept
        // as well.
        if (name.ends_with(".part")) {
            name.resize(name.size() - 5);
        }
        // Cutting at the last dot keeps dots that belong to the id: "a.b.png" gives "a.b".
        const auto dot = name.rfind('.');
        const std::string id = dot == std::string::npos ? name : name.substr(0, dot);
        if (knownAssetIds.contains(id)) {
            continue;
        }
        const auto written = entry.last_write_time(ec);
        // A file whose time cannot be read is kept, and so is one dated in the future, since its
        // age is negative.
        if (ec || now - written < minAge) {
            continue;
        }
        if (std::filesystem::remove(entry.path(), ec)) {
            ++removed;
        }
    }
    return removed;
}

}  // namespace kestrova::media
