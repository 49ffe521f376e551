/*
 * Works out file extensions, preview kinds and shown names for media from loosely written hints
 * and MIME types. Input is first brought to a plain lower-case form, then compared with fixed
 * lists. A usable extension hint wins over the MIME type when a file is named, while for previews
 * either of the two can decide.
 */
#include "document/media_file_names.h"

#include <array>
#include <utility>

#include "core/text/whitespace.h"

namespace kestrova::thought_editor {
namespace {

// Types must be in lower case, because the lookup lowers only its input. The size has to equal the
// number of rows: a larger one would add empty pairs, and an empty MIME type would then match one
// and yield an empty extension instead of "bin".
constexpr std::array<std::pair<std::string_view, std::string_view>, 37> kExtensions{{
    {"image/jpeg", "jpg"},
    {"image/png", "png"},
    {"image/avif", "avif"},
    {"image/bmp", "bmp"},
    {"image/webp", "webp"},
    {"image/gif", "gif"},
    {"image/heic", "heic"},
    {"image/heif", "heif"},
    {"image/tiff", "tiff"},
    {"image/x-icon", "ico"},
    {"audio/mp4", "m4a"},
    {"audio/x-m4a", "m4a"},
    {"audio/aac", "aac"},
    {"audio/mpeg", "mp3"},
    {"audio/wav", "wav"},
    {"audio/x-wav", "wav"},
    {"audio/vnd.wave", "wav"},
    {"audio/webm", "webm"},
    {"audio/ogg", "ogg"},
    {"audio/opus", "opus"},
    {"text/csv", "csv"},
    {"text/html", "html"},
    {"text/markdown", "md"},
    {"text/plain", "txt"},
    {"application/json", "json"},
    {"application/pdf", "pdf"},
    {"application/rtf", "rtf"},
    {"application/xml", "xml"},
    {"application/yaml", "yaml"},
    {"application/x-yaml", "yaml"},
    {"application/zip", "zip"},
    {"application/msword", "doc"},
    {"application/vnd.ms-excel", "xls"},
    {"application/vnd.ms-powerpoint", "ppt"},
    {"application/vnd.openxmlformats-officedocument.wordprocessingml.document", "docx"},
    {"application/vnd.openxmlformats-officedocument.presentationml.presentation", "pptx"},
    {"application/vnd.openxmlformats-officedocument.spreadsheetml.sheet", "xlsx"},
}};

// Changes only A to Z, whatever the locale, and leaves the bytes of multi-byte UTF-8 characters as
// they are.
std::string asciiLower(std::string_view text) {
    std::string out(text);
    for (char& c : out) {
        if (c >= 'A' && c <= 'Z') {
            c = static_cast<char>(c - 'A' + 'a');
        }
    }
    return out;
}

// Drops every other character instead of rejecting the hint: ".PDF" gives "pdf" and "tar.gz" gives
// "targz". A hint such as "..." ends up empty, which sends mediaFileExtension to the MIME type.
std::string normalisedExtension(std::string_view hint) {
    std::string out;
    for (char c : asciiLower(text::trim(hint))) {
        if ((c >= 'a' && c <= 'z') || (c >= '0' && c <= '9')) {
            out += c;
        }
    }
    return out;
}

std::string extensionForMime(std::string_view mimeType) {
    const std::string mime = asciiLower(mimeType);  // not trimmed
    for (const auto& [type, extension] : kExtensions) {
        if (type == mime) {
            return std::string(extension);
        }
    }
    return "bin";
}

}  // namespace

std::string mediaFileExtension(std::string_view extensionHint, std::string_view mimeType) {
    if (std::string hint = normalisedExtension(extensionHint); !hint.empty()) {
        return hint;
    }
    return extensionForMime(mimeType);
}

// The first match wins, so the order counts: "text/plain" with extension "pdf" is a PDF preview.
// Image and audio are not returned from here.
MediaAssetPreviewKind mediaAssetPreviewKindFor(std::string_view fileExtension,
                                               std::string_view mimeType) {
    const std::string mime = asciiLower(text::trim(mimeType));
    const std::string ext = normalisedExtension(fileExtension);
    if (mime == "application/pdf" || ext == "pdf") {
        return MediaAssetPreviewKind::pdf;
    }
    if (mime == "application/vnd.openxmlformats-officedocument.wordprocessingml.document" ||
        ext == "docx") {
        return MediaAssetPreviewKind::docxText;
    }
    for (std::string_view t : {"application/json", "application/xml", "application/yaml",
                               "application/x-yaml", "application/rtf"}) {
        if (mime == t) {
            return MediaAssetPreviewKind::plainText;
        }
    }
    // Covers text types that no list names, such as "text/html".
    if (mime.starts_with("text/")) {
        return MediaAssetPreviewKind::plainText;
    }
    // The extension helps when the MIME type says little: "application/octet-stream" with "yml" is
    // still plain text.
    for (std::string_view e :
         {"txt", "md", "markdown", "csv", "log", "json", "xml", "yaml", "yml", "rtf"}) {
        if (ext == e) {
            return MediaAssetPreviewKind::plainText;
        }
    }
    return MediaAssetPreviewKind::unsupported;
}

std::string mediaAssetFileName(std::string_view displayName, std::string_view fileExtension,
                               std::string_view mediaType, std::string_view mimeType) {
    // A display name is used as it is, with no extension added.
    if (const auto name = text::trim(displayName); !name.empty()) {
        return std::string(name);
    }
    const std::string type = asciiLower(text::trim(mediaType));
    const std::string base = type == "audio"   ? "voice-note"
                             : type == "image" ? "image"
                                               : "attachment";
    // An unnamed "audio" file with no hint and type "audio/mpeg" becomes "voice-note.mp3".
    return base + "." + mediaFileExtension(fileExtension, mimeType);
}

// Only the prefix is tested, not the table above, so "Image/SVG+XML" comes back as
// "image/svg+xml".
std::optional<std::string> imageMimeOrNull(std::string_view mimeType) {
    std::string mime = asciiLower(text::trim(mimeType));
    if (mime.empty() || !mime.starts_with("image/")) {
        return std::nullopt;
    }
    return mime;
}

}  // namespace kestrova::thought_editor
