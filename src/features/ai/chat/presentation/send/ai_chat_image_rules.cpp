/*
 * Turns picked or dropped image bytes into one of four formats: JPEG, PNG, WebP and GIF pass
 * unchanged, and a few others are converted to PNG. The type comes from the bytes first and from
 * the file extension only when they tell nothing. What fits neither path ends in an
 * AiImageConversionError.
 */
#include "features/ai/chat/presentation/send/ai_chat_image_rules.h"

#include <gdk-pixbuf/gdk-pixbuf.h>

#include <algorithm>
#include <cctype>

#include "core/text/whitespace.h"
#include "features/ai/chat/models/ai_ingested_attachment.h"

namespace kestrova::ai {
namespace {

std::string lowerTrimmed(std::string_view text) {
    std::string out(text::trim(text));
    std::transform(out.begin(), out.end(), out.begin(),
                   [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    return out;
}

// Expects the extension without its dot: " JPG " gives image/jpeg, ".jpg" gives nothing. It names
// only types that pass unchanged, so conversion is reached only through the bytes' signature.
std::optional<std::string> typeOfExtension(std::string_view extension) {
    const std::string ext = lowerTrimmed(extension);
    if (ext == "jpg" || ext == "jpeg") {
        return "image/jpeg";
    }
    if (ext == "png" || ext == "webp" || ext == "gif") {
        return "image/" + ext;
    }
    return std::nullopt;
}

bool passesUnchanged(const std::string& type) {
    return type == "image/jpeg" || type == "image/png" || type == "image/webp" ||
           type == "image/gif";
}

bool convertible(const std::string& type) {
    return type == "image/bmp" || type == "image/tiff" || type == "image/heic" ||
           type == "image/heif" || type == "image/avif";
}

std::string extensionOf(const std::string& type) {
    if (type == "image/jpeg") {
        return "jpg";
    }
    if (type == "image/webp") {
        return "webp";
    }
    if (type == "image/gif") {
        return "gif";
    }
    return "png";
}

[[noreturn]] void refuse() {
    throw AiImageConversionError(kAiImageConversionUnavailable, kAiImageFormatRefused);
}

}  // namespace

std::optional<std::vector<std::uint8_t>> pixbufToPng(std::span<const std::uint8_t> bytes) {
    // The C interface: it needs no toolkit initialisation, so the worker and tests can use it.
    GdkPixbufLoader* loader = gdk_pixbuf_loader_new();
    GError* error = nullptr;
    const bool written = gdk_pixbuf_loader_write(loader, bytes.data(), bytes.size(), &error);
    // GLib wants an empty error before the next call, so it is cleared after each step.
    g_clear_error(&error);
    const bool closed = gdk_pixbuf_loader_close(loader, &error);
    g_clear_error(&error);
    // The pixbuf belongs to the loader: it is not released separately and must be used before the
    // loader is.
    GdkPixbuf* pixbuf = written && closed ? gdk_pixbuf_loader_get_pixbuf(loader) : nullptr;
    std::optional<std::vector<std::uint8_t>> out;
    gchar* buffer = nullptr;
    gsize size = 0;
    if (pixbuf != nullptr &&
        gdk_pixbuf_save_to_buffer(pixbuf, &buffer, &size, "png", &error, nullptr)) {
        out.emplace(buffer, buffer + size);
    }
    g_clear_error(&error);
    g_free(buffer);
    g_object_unref(loader);
    return out;
}

AiNormalizedImage AiImageNormalizationService::normalize(std::vector<std::uint8_t> bytes,
                                                         std::string_view extension) const {
    std::optional<std::string> type = sniffImageMimeType(bytes);
    if (!type) {
        type = typeOfExtension(extension);
    }
    if (!type) {
        refuse();
    }
    if (passesUnchanged(*type)) {
        return {std::move(bytes), extensionOf(*type), *type};
    }
    // A service without a converter still accepts the four unchanged formats and refuses the rest.
    if (!convertible(*type) || !toPng_) {
        refuse();
    }
    std::optional<std::vector<std::uint8_t>> png = toPng_(bytes);
    if (!png || png->empty()) {
        refuse();
    }
    return {std::move(*png), "png", "image/png"};
}

bool hasImageSignature(std::span<const std::uint8_t> bytes) {
    // Looks at the bytes alone, so it can say no where normalize() would still go by the
    // extension.
    return sniffImageMimeType(bytes).has_value();
}

std::string aiImageLabel(std::string_view fileName, std::string_view extension) {
    std::string_view base = fileName;
    const std::size_t dot = base.rfind('.');
    // "scan.v2.heic" with "png" gives "scan.v2.png". A dot in first place is part of the name, so
    // ".photo" gives ".photo.png".
    if (dot != std::string_view::npos && dot > 0) {
        base = base.substr(0, dot);
    }
    return std::string(base) + "." + std::string(extension);
}

}  // namespace kestrova::ai
