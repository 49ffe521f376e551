#include "features/cloud_sync/media/media_file_store.h"

#include <fcntl.h>
#include <glib.h>
#include <unistd.h>

#include <cctype>
#include <fstream>
#include <iterator>
#include <stdexcept>

namespace kestrova::cloud_sync {
namespace {

bool inside(const std::filesystem::path& folder, const std::filesystem::path& path) {
    const auto base = std::filesystem::weakly_canonical(folder);
    const auto target = std::filesystem::weakly_canonical(path);
    const auto mismatch = std::mismatch(base.begin(), base.end(), target.begin(), target.end());
    return mismatch.first == base.end();
}

}  // namespace

std::string MediaFileStore::safeName(const std::string& assetId) {
    std::string out;
    for (const char c : assetId) {
        if (out.size() == 100) {
            break;
        }
        out += std::isalnum(static_cast<unsigned char>(c)) || c == '-' || c == '_' ? c : '_';
    }
    return out.find_first_not_of('_') == std::string::npos ? "asset" : out;
}

std::optional<std::string> MediaFileStore::safeExtension(
    const std::optional<std::string>& extension) {
    if (!extension) {
        return std::nullopt;
    }
    std::string text = *extension;
    if (!text.empty() && text.front() == '.') {
        text.erase(0, 1);
    }
    if (text.empty() || text.size() > 10) {
        return std::nullopt;
    }
    for (char& c : text) {
        if (!std::isalnum(static_cast<unsigned char>(c))) {
            return std::nullopt;
        }
        c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    }
    return text;
}

std::optional<std::vector<std::uint8_t>> MediaFileStore::read(const std::string& location) const {
    // Rows written by the editor hold a file URI, rows written here a plain path.
    std::string path = location;
    if (location.starts_with("file:")) {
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
    if (bytes.empty()) {
        return std::nullopt;
    }
    return bytes;
}

std::string MediaFileStore::write(const std::string& assetId,
                                  const std::optional<std::string>& extension,
                                  const std::vector<std::uint8_t>& bytes) const {
    std::filesystem::create_directories(folder_);
    const auto ext = safeExtension(extension);
    const std::filesystem::path target = folder_ / (safeName(assetId) + (ext ? "." + *ext : ""));
    const std::filesystem::path temp = target.string() + ".part";
    {
        std::ofstream out(temp, std::ios::binary | std::ios::trunc);
        out.write(reinterpret_cast<const char*>(bytes.data()),
                  static_cast<std::streamsize>(bytes.size()));
        if (!out.flush()) {
            throw std::runtime_error("Could not write " + temp.string());
        }
    }
    if (const int fd = ::open(temp.c_str(), O_RDONLY); fd >= 0) {
        ::fsync(fd);
        ::close(fd);
    }
    std::filesystem::rename(temp, target);
    return target.string();
}

}  // namespace kestrova::cloud_sync
