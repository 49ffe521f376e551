/*
 * Recognizes pictures by their leading bytes and settles the formats and names of files that
 * arrive by paste or drop. sniffImageMime compares signatures at fixed offsets through a
 * bounds-checked helper, and clipboardImageFormatFor falls back on it only when no type was given.
 * The two naming functions return text that is not empty, whatever the input.
 */
#include "features/thought_editor/media/media_transfer.h"

#include <glib.h>

#include <algorithm>
#include <string_view>

#include "core/text/case.h"
#include "core/text/whitespace.h"

namespace kestrova::media {
namespace {

bool at(std::span<const std::uint8_t> bytes, std::size_t offset, std::string_view prefix) {
    if (bytes.size() < offset + prefix.size()) {
        return false;
    }
    return std::equal(prefix.begin(), prefix.end(), bytes.begin() + static_cast<long>(offset),
                      [](char a, std::uint8_t b) { return static_cast<std::uint8_t>(a) == b; });
}

std::string lowerTrimmed(std::string_view value) {
    return text::toLower(text::trim(value));
}

}  // namespace

const std::vector<std::string>& droppedImageMimeTypes() {
    static const std::vector<std::string> kTypes{"image/png",  "image/jpeg", "image/gif",
                                                 "image/webp", "image/tiff", "image/heic",
                                                 "image/heif", "image/bmp",  "image/x-icon"};
    return kTypes;
}

std::vector<std::string> dropFormatsToRegister() {
    // `auto` makes a copy, so adding the URI list leaves the shared static list of image types
    // untouched.
    auto out = droppedImageMimeTypes();
    out.emplace_back("text/uri-list");
    return out;
}

std::optional<std::string> sniffImageMime(std::span<const std::uint8_t> bytes) {
    if (at(bytes, 0, "\x89PNG"))
        return "image/png";
    if (at(bytes, 0, "\xFF\xD8\xFF"))
        return "image/jpeg";
    if (at(bytes, 0, "GIF8"))
        return "image/gif";
    if (at(bytes, 0, "RIFF") && at(bytes, 8, "WEBP"))
        return "image/webp";
    // The first four bytes hold the box size, which varies, so the match starts at offset 4 and
    // the brand follows at 8.
    if (at(bytes, 4, "ftyp") && (at(bytes, 8, "heic") || at(bytes, 8, "heix"))) {
        return "image/heic";
    }
    if (at(bytes, 4, "ftyp") && at(bytes, 8, "mif1"))
        return "image/heif";
    // The length is passed because the signatures contain a NUL, at which a plain literal would
    // end: "MM\0*" would shrink to "MM".
    if (at(bytes, 0, std::string_view("II*\0", 4)) || at(bytes, 0, std::string_view("MM\0*", 4))) {
        return "image/tiff";
    }
    if (at(bytes, 0, "BM"))
        return "image/bmp";
    return std::nullopt;
}

std::optional<std::string> clipboardImageFormatFor(std::span<const std::uint8_t> bytes,
                                                   const std::optional<std::string>& mimeType) {
    // A given type wins even when it is unknown to the list below: "image/svg+xml" yields none and
    // the bytes are not looked at.
    const std::optional<std::string> m =
        mimeType ? std::optional(lowerTrimmed(*mimeType)) : sniffImageMime(bytes);
    if (!m) {
        return std::nullopt;
    }
    if (*m == "image/jpg") {
        return "image/jpeg";
    }
    for (const char* known : {"image/png", "image/jpeg", "image/gif", "image/webp", "image/heic",
                              "image/heif", "image/tiff", "image/bmp"}) {
        if (*m == known) {
            return *m;
        }
    }
    return std::nullopt;
}

std::string defaultPastedImageName() {
    // The upper bound is exclusive, so the number runs from 10000 to 99999.
    return "Image " + std::to_string(g_random_int_range(10000, 100000));
}

std::string attachmentTitleFromFileName(const std::string& name) {
    std::string title(text::trim(name));
    if (title.empty()) {
        return "Attachment";
    }
    const auto dot = title.rfind('.');
    // A leading dot starts no extension: ".profile" stays whole, while "a.txt" becomes "a".
    if (dot != std::string::npos && dot > 0) {
        title = std::string(text::trim(title.substr(0, dot)));
    }
    std::string out;
    bool gap = false;
    for (const char c : title) {
        const bool space = c == '_' || c == '-' || c == ' ' || c == '\t' || c == '\n' || c == '\r';
        if (space) {
            gap = true;
            continue;
        }
        // A run of separators becomes one space, written only once a further character follows, so
        // none leads or trails: "_a__b-" gives "a b".
        if (gap && !out.empty()) {
            out += ' ';
        }
        gap = false;
        out += c;
    }
    return out.empty() ? "Attachment" : out;
}

}  // namespace kestrova::media
