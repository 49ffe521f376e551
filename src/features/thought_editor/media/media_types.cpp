/*
 * Decides what a file is from its reported type, its name and, as a last resort, its bytes. One
 * constant table serves lookups from extension to type and from type to extension. Types are
 * trimmed and lower-cased before the image, audio and generic-type tests, and extensions are
 * normalized before they are compared. attachmentKind ties the parts together: it settles the
 * effective type first, then asks for image, then audio, and treats what remains as a plain file.
 */
#include "features/thought_editor/media/media_types.h"

#include <algorithm>
#include <array>

#include "core/text/case.h"
#include "core/text/whitespace.h"
#include "features/thought_editor/media/image_probe.h"

namespace kestrova::media {
namespace {

// Rows are searched from the top and the first match wins. A row whose `readAs` entries are both
// empty works in one direction only: "audio/x-wav" is written as "wav", but "wav" reads back as
// "audio/wav". `written` need not be the first extension read, as "tiff" shows beside "tif". An
// extension added to two rows would resolve to the upper one.
struct MimeRow {
    std::string_view mime;
    std::array<std::string_view, 2> readAs;  // empty entries unused
    std::string_view written;
};

// One table for both directions: extensions read as the type, and the extension written for it.
constexpr std::array<MimeRow, 38> kMimeTable{{
    {"image/avif", {"avif", ""}, "avif"},
    {"image/bmp", {"bmp", ""}, "bmp"},
    {"image/x-icon", {"ico", ""}, "ico"},
    {"image/png", {"png", ""}, "png"},
    {"image/jpeg", {"jpg", "jpeg"}, "jpg"},
    {"image/gif", {"gif", ""}, "gif"},
    {"image/webp", {"webp", ""}, "webp"},
    {"image/heic", {"heic", ""}, "heic"},
    {"image/heif", {"heif", ""}, "heif"},
    {"image/tiff", {"tif", "tiff"}, "tiff"},
    {"audio/aac", {"aac", ""}, "aac"},
    {"audio/flac", {"flac", ""}, "flac"},
    {"audio/mp4", {"m4a", ""}, "m4a"},
    {"audio/x-m4a", {"", ""}, "m4a"},
    {"audio/mpeg", {"mp3", ""}, "mp3"},
    {"audio/ogg", {"oga", "ogg"}, "ogg"},
    {"audio/opus", {"opus", ""}, "opus"},
    {"audio/wav", {"wav", ""}, "wav"},
    {"audio/x-wav", {"", ""}, "wav"},
    {"audio/vnd.wave", {"", ""}, "wav"},
    {"audio/webm", {"weba", "webm"}, "webm"},
    {"text/csv", {"csv", ""}, "csv"},
    {"text/html", {"htm", "html"}, "html"},
    {"text/markdown", {"md", "markdown"}, "md"},
    {"text/plain", {"log", "txt"}, "txt"},
    {"application/xml", {"xml", ""}, "xml"},
    {"application/yaml", {"yaml", "yml"}, "yaml"},
    {"application/x-yaml", {"", ""}, "yaml"},
    {"application/json", {"json", ""}, "json"},
    {"application/pdf", {"pdf", ""}, "pdf"},
    {"application/msword", {"doc", ""}, "doc"},
    {"application/vnd.openxmlformats-officedocument.wordprocessingml.document",
     {"docx", ""},
     "docx"},
    {"application/vnd.ms-powerpoint", {"ppt", ""}, "ppt"},
    {"application/vnd.openxmlformats-officedocument.presentationml.presentation",
     {"pptx", ""},
     "pptx"},
    {"application/vnd.ms-excel", {"xls", ""}, "xls"},
    {"application/vnd.openxmlformats-officedocument.spreadsheetml.sheet", {"xlsx", ""}, "xlsx"},
    {"application/rtf", {"rtf", ""}, "rtf"},
    {"application/zip", {"zip", ""}, "zip"},
}};

// Compared with normalized extensions, so entries must be lower-case and without a dot. An image
// or audio extension added to the MIME table has to be added here or below as well, or a file
// known by its name alone is recognized only through its type.
constexpr std::array<std::string_view, 12> kImageExtensions{
    "avif", "bmp", "gif", "heic", "heif", "ico", "jpeg", "jpg", "png", "tif", "tiff", "webp"};
constexpr std::array<std::string_view, 10> kAudioExtensions{"aac", "flac", "m4a", "mp3",  "oga",
                                                            "ogg", "opus", "wav", "weba", "webm"};

template <std::size_t N>
bool contains(const std::array<std::string_view, N>& set, const OptText& value) {
    return value && std::find(set.begin(), set.end(), *value) != set.end();
}

// The type must match a row exactly after lower-casing, so one with parameters such as
// "text/plain; charset=utf-8" finds nothing. `withFlac` is the only difference between the
// display-name lookup and the stored-extension lookup.
OptText writtenExtension(const OptText& mimeType, bool withFlac) {
    if (!mimeType) {
        return std::nullopt;
    }
    const std::string lower = text::toLower(*mimeType);
    for (const auto& row : kMimeTable) {
        if (row.mime == lower && (withFlac || row.mime != "audio/flac")) {
            return std::string(row.written);
        }
    }
    return std::nullopt;
}

std::string trimmedLower(const OptText& value) {
    return value ? text::toLower(text::trim(*value)) : std::string();
}

}  // namespace

// Characters outside the kept set are dropped rather than ending the scan: ".JPG" gives "jpg" and
// "tar.gz" gives "targz".
OptText normalizeFileExtension(const OptText& extension) {
    if (!extension) {
        return std::nullopt;
    }
    std::string out;
    for (const char c : text::toLower(text::trim(*extension))) {
        if ((c >= 'a' && c <= 'z') || (c >= '0' && c <= '9')) {
            out += c;
        }
    }
    return out.empty() ? OptText() : OptText(out);
}

OptText mimeTypeForExtension(const OptText& extension) {
    const OptText e = normalizeFileExtension(extension);
    if (!e) {
        return std::nullopt;
    }
    for (const auto& row : kMimeTable) {
        // The first entry needs no test for emptiness because the normalized extension is never
        // empty here.
        if (row.readAs[0] == *e || (!row.readAs[1].empty() && row.readAs[1] == *e)) {
            return std::string(row.mime);
        }
    }
    return std::nullopt;
}

// The result can still hold spaces or punctuation, so callers that compare it normalize it first.
// "notes." has nothing after its dot and falls through to the MIME type, while ".png" counts as
// having the extension "png".
OptText extensionForFileName(const OptText& name, const OptText& mimeType) {
    const std::string n = name ? std::string(text::trim(*name)) : std::string();
    const auto dot = n.rfind('.');
    if (dot != std::string::npos && dot + 1 < n.size()) {
        return text::toLower(n.substr(dot + 1));
    }
    return writtenExtension(mimeType, true);
}

OptText fileExtensionForMimeType(const OptText& mimeType) {
    return writtenExtension(mimeType, false);
}

OptText audioMimeOrNull(const OptText& mimeType) {
    std::string m = trimmedLower(mimeType);
    return m.starts_with("audio/") ? OptText(m) : OptText();
}

// The name can make a file an image even when its type says otherwise: "application/pdf" with
// "scan.png" is an image, since the name's extension comes before the one derived from the type.
bool isImageAttachment(const OptText& mimeType, const OptText& name) {
    if (trimmedLower(mimeType).starts_with("image/")) {
        return true;
    }
    return contains(kImageExtensions, normalizeFileExtension(extensionForFileName(name, mimeType)));
}

bool isAudioAttachment(const OptText& mimeType, const OptText& name) {
    if (audioMimeOrNull(mimeType)) {
        return true;
    }
    return contains(kAudioExtensions, normalizeFileExtension(extensionForFileName(name, mimeType)));
}

OptText effectiveMimeType(const OptText& mimeType, const OptText& name) {
    const std::string m = trimmedLower(mimeType);
    if (!m.empty() && m != "application/octet-stream" && m != "public.data") {
        return m;
    }
    // No type is passed on, so the answer rests on the name alone: "application/octet-stream" with
    // "a.mp3" gives "audio/mpeg".
    return mimeTypeForExtension(extensionForFileName(name, std::nullopt));
}

std::string attachmentDisplayName(const OptText& name, const OptText& mimeType,
                                  const OptText& fileExtension) {
    if (name && !text::trim(*name).empty()) {
        return std::string(text::trim(*name));
    }
    // The given extension comes first, then the one written for the type, then "bin": an unnamed
    // "image/jpeg" becomes "attachment.jpg".
    OptText ext = normalizeFileExtension(fileExtension);
    if (!ext) {
        ext = extensionForFileName(std::nullopt, mimeType);
    }
    return "attachment." + ext.value_or("bin");
}

AttachmentKind attachmentKind(std::span<const std::uint8_t> bytes, const OptText& mimeType,
                              const OptText& name) {
    const OptText m = effectiveMimeType(mimeType, name);
    // Images are tested before audio, so "audio/mpeg" with the name "cover.png" ends up as an
    // image.
    if (isImageAttachment(m, name)) {
        return AttachmentKind::image;
    }
    if (isAudioAttachment(m, name)) {
        return AttachmentKind::audio;
    }
    if ((!m || m->empty()) && readImageDimensions(bytes)) {
        return AttachmentKind::image;
    }
    return AttachmentKind::file;
}

}  // namespace kestrova::media
