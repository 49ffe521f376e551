/*
 * Parses and converts the raw bytes that programs exchange through selections. The functions keep
 * no state and report unusable input as an empty or missing result. Copied-file lists go through
 * the URI list parser first, and the resulting URIs can then be turned into local paths.
 */
#include "clipboard/clipboard_formats.h"

#include "common/gobject_ptr.h"

#include <gdk-pixbuf/gdk-pixbuf.h>

#include <cstring>
#include <sstream>

namespace kestrova::platform::plugin {

namespace {

// URI lists end their lines with CR LF and getline removes just the LF, so the CR has to go here.
std::string trimmedLine(std::string line) {
    while (!line.empty() && (line.back() == '\r' || line.back() == '\n' || line.back() == ' ')) {
        line.pop_back();
    }
    const auto start = line.find_first_not_of(' ');
    return start == std::string::npos ? std::string() : line.substr(start);
}

// The length is tested before the compare, so input shorter than the offset plus the prefix gives
// false and is not read past its end.
bool startsWith(const Bytes& bytes, std::size_t offset, const char* prefix) {
    const std::size_t n = std::strlen(prefix);
    return bytes.size() >= offset + n && std::memcmp(bytes.data() + offset, prefix, n) == 0;
}

}  // namespace

std::vector<std::string> parseUriList(const std::string& body) {
    std::vector<std::string> uris;
    std::istringstream lines(body);
    std::string line;
    while (std::getline(lines, line)) {
        line = trimmedLine(line);
        if (line.empty() || line.front() == '#')
            continue;
        // A list may end in NULs when it went through a C string.
        line.erase(line.find_last_not_of('\0') + 1);
        // A line of nothing but NULs is empty by now: find_last_not_of gives npos, npos + 1 wraps
        // to 0, and the erase removes the whole line.
        if (!line.empty())
            uris.push_back(line);
    }
    return uris;
}

std::vector<std::string> localPathsOf(const std::vector<std::string>& uris) {
    std::vector<std::string> paths;
    for (const auto& uri : uris) {
        gchar* host = nullptr;
        GError* raw = nullptr;
        GStringPtr path(g_filename_from_uri(uri.c_str(), &host, &raw));
        GErrorPtr error(raw);
        GStringPtr hostOwner(host);
        const bool local = !host || !*host || g_strcmp0(host, "localhost") == 0;
        if (path && local)
            paths.emplace_back(path.get());
    }
    return paths;
}

std::vector<std::string> parseCopiedFiles(const std::string& body) {
    auto lines = parseUriList(body);
    // The verb survives parseUriList because that keeps lines that are not URIs. A body without a
    // verb is returned whole.
    if (!lines.empty() && (lines.front() == "copy" || lines.front() == "cut")) {
        lines.erase(lines.begin());
    }
    return lines;
}

std::optional<std::string> htmlText(const Bytes& bytes) {
    std::string text;
    const bool le = bytes.size() >= 2 && bytes[0] == 0xFF && bytes[1] == 0xFE;
    const bool be = bytes.size() >= 2 && bytes[0] == 0xFE && bytes[1] == 0xFF;
    if (le || be) {
        gsize written = 0;
        GError* raw = nullptr;
        GStringPtr utf8(g_convert(reinterpret_cast<const gchar*>(bytes.data() + 2),
                                  static_cast<gssize>(bytes.size() - 2), "UTF-8",
                                  le ? "UTF-16LE" : "UTF-16BE", nullptr, &written, &raw));
        GErrorPtr error(raw);
        if (!utf8)
            return std::nullopt;
        text.assign(utf8.get(), written);
    } else {
        text.assign(bytes.begin(), bytes.end());
        if (text.rfind("\xEF\xBB\xBF", 0) == 0)
            text.erase(0, 3);
    }
    // Trailing NULs must go before validation, since g_utf8_validate with an explicit length
    // rejects a NUL. One in the middle of the text therefore gives none.
    while (!text.empty() && text.back() == '\0')
        text.pop_back();
    if (!g_utf8_validate(text.data(), static_cast<gssize>(text.size()), nullptr)) {
        return std::nullopt;
    }
    return text;
}

std::string sniffImageMimeType(const Bytes& bytes) {
    if (bytes.size() >= 4 && bytes[0] == 137 && bytes[1] == 'P' && bytes[2] == 'N' &&
        bytes[3] == 'G') {
        return "image/png";
    }
    if (bytes.size() >= 3 && bytes[0] == 0xFF && bytes[1] == 0xD8 && bytes[2] == 0xFF) {
        return "image/jpeg";
    }
    if (startsWith(bytes, 0, "GIF8"))
        return "image/gif";
    // RIFF is shared with other formats such as WAV, so the type at offset 8 decides.
    if (startsWith(bytes, 0, "RIFF") && startsWith(bytes, 8, "WEBP"))
        return "image/webp";
    if (bytes.size() >= 4 &&
        ((bytes[0] == 'I' && bytes[1] == 'I' && bytes[2] == 42 && bytes[3] == 0) ||
         (bytes[0] == 'M' && bytes[1] == 'M' && bytes[2] == 0 && bytes[3] == 42))) {
        return "image/tiff";
    }
    if (startsWith(bytes, 0, "BM"))
        return "image/bmp";
    return {};
}

std::optional<Bytes> toPng(const Bytes& encoded) {
    if (encoded.empty())
        return std::nullopt;
    GObjectPtr<GdkPixbufLoader> loader(gdk_pixbuf_loader_new());
    GError* raw = nullptr;
    const bool fed = gdk_pixbuf_loader_write(loader.get(), encoded.data(), encoded.size(), &raw);
    // A loader must be closed before its last reference goes, even after a failed write. The error
    // slot is passed on only when the write succeeded, because it must not be set twice.
    const bool closed = gdk_pixbuf_loader_close(loader.get(), fed ? &raw : nullptr);
    GErrorPtr error(raw);
    GdkPixbuf* pixbuf = gdk_pixbuf_loader_get_pixbuf(loader.get());  // owned by the loader
    if (!fed || !closed || !pixbuf)
        return std::nullopt;
    gchar* buffer = nullptr;
    gsize size = 0;
    GError* saveRaw = nullptr;
    const bool saved = gdk_pixbuf_save_to_buffer(pixbuf, &buffer, &size, "png", &saveRaw, nullptr);
    GErrorPtr saveError(saveRaw);
    GStringPtr owned(buffer);
    if (!saved)
        return std::nullopt;
    // The bytes are copied out while `owned` still holds the buffer, which it frees on return.
    auto* data = reinterpret_cast<const std::uint8_t*>(buffer);
    return Bytes(data, data + size);
}

}  // namespace kestrova::platform::plugin
