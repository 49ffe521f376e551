/*
 * Reads picture sizes and decodes pictures through a GdkPixbufLoader. A Probe carries the limits
 * in and the findings out: feed pushes the bytes, the loader calls back into onSizePrepared and
 * onAreaUpdated, and after close the caller judges by what the Probe holds. readImageDimensions
 * stops at the header, decodeImageScaled also checks completeness and scales, and reencodeAsPng
 * builds on that decode.
 */
#include "features/thought_editor/media/image_probe.h"

#include <gdk-pixbuf/gdk-pixbuf.h>

#include <algorithm>
#include <cmath>
#include <string_view>

namespace kestrova::media {
namespace {

struct LoaderDeleter {
    void operator()(GdkPixbufLoader* loader) const { g_object_unref(loader); }
};
using LoaderPtr = std::unique_ptr<GdkPixbufLoader, LoaderDeleter>;

// The loader picks its format from the first kilobyte, so short files are only read at close.
bool close(GdkPixbufLoader* loader) {
    GError* error = nullptr;
    const bool ok = gdk_pixbuf_loader_close(loader, &error);
    g_clear_error(&error);
    return ok;
}

struct Probe {
    // Zero or less means no limit on that side.
    int maxWidth = 0;
    int maxHeight = 0;
    bool headerOnly = false;
    std::optional<ImageDimensions> declared;
    bool refused = false;
    int rowsDone = 0;  // the lowest row the decoder has filled
    bool jpeg = false;
    std::optional<ImageDimensions> target;  // the size to scale to after decoding
};

bool withinLimits(int width, int height) {
    return width > 0 && height > 0 && width <= kMaxImageSide && height <= kMaxImageSide &&
           static_cast<std::int64_t>(width) * height <= kMaxImagePixels;
}

void onSizePrepared(GdkPixbufLoader* loader, int width, int height, gpointer data) {
    auto* probe = static_cast<Probe*>(data);
    if (!withinLimits(width, height)) {
        probe->refused = true;
        gdk_pixbuf_loader_set_size(loader, 0, 0);  // loaders stop before allocating pixels
        return;
    }
    probe->declared = ImageDimensions{width, height};
    if (probe->headerOnly) {
        gdk_pixbuf_loader_set_size(loader, 0, 0);
        return;
    }
    // Starting from 1 means pictures are never enlarged. 4000x3000 within 1000x1000 takes the
    // smaller of 0.25 and 0.33 and becomes 1000x750.
    double scale = 1.0;
    if (probe->maxWidth > 0) {
        scale = std::min(scale, static_cast<double>(probe->maxWidth) / width);
    }
    if (probe->maxHeight > 0) {
        scale = std::min(scale, static_cast<double>(probe->maxHeight) / height);
    }
    GdkPixbufFormat* format = gdk_pixbuf_loader_get_format(loader);
    gchar* name = format != nullptr ? gdk_pixbuf_format_get_name(format) : nullptr;
    probe->jpeg = name != nullptr && std::string_view(name) == "jpeg";
    g_free(name);
    if (scale < 1.0) {
        // At least one pixel a side: a height of 2 at scale 0.1 would round to 0.
        const ImageDimensions size{std::max(1, static_cast<int>(std::lround(width * scale))),
                                   std::max(1, static_cast<int>(std::lround(height * scale)))};
        // JPEG decodes straight at a reduced scale; other formats decode whole (their rows show
        // whether the file was complete) and are scaled afterwards.
        if (probe->jpeg) {
            gdk_pixbuf_loader_set_size(loader, size.width, size.height);
        } else {
            probe->target = size;
        }
    }
}

void onAreaUpdated(GdkPixbufLoader*, int, int y, int, int height, gpointer data) {
    auto* probe = static_cast<Probe*>(data);
    // Updates come as bands; one at y 100 with height 20 brings the mark to 120.
    probe->rowsDone = std::max(probe->rowsDone, y + height);
}

// A complete JPEG ends with its end-of-image marker (possibly followed by padding).
bool jpegComplete(std::span<const std::uint8_t> bytes) {
    const std::size_t from = bytes.size() > 4096 ? bytes.size() - 4096 : 0;
    // Walks backwards over at most the last 4096 bytes. Stopping above `from` keeps i - 1 in
    // range, and spans of zero or one byte skip the loop.
    for (std::size_t i = bytes.size(); i-- > from + 1;) {
        if (bytes[i - 1] == 0xFF && bytes[i] == 0xD9) {
            return true;
        }
    }
    return false;
}

// Feeds the bytes in slices so a refused header stops the work early.
bool feed(GdkPixbufLoader* loader, std::span<const std::uint8_t> bytes, const Probe& probe) {
    constexpr std::size_t kSlice = 64 * 1024;
    for (std::size_t at = 0; at < bytes.size(); at += kSlice) {
        const std::size_t n = std::min(kSlice, bytes.size() - at);
        if (!gdk_pixbuf_loader_write(loader, bytes.data() + at, n, nullptr)) {
            return false;
        }
        if (probe.refused || (probe.headerOnly && probe.declared)) {
            // False can also mean that the header was all that was wanted, so in that mode the
            // Probe tells the outcome, not this result.
            return false;
        }
    }
    return true;
}

}  // namespace

// Takes over the caller's reference; a pixbuf owned by someone else needs an extra one first.
PixbufPtr adoptPixbuf(GdkPixbuf* pixbuf) {
    return PixbufPtr(pixbuf, [](GdkPixbuf* p) {
        if (p != nullptr) {
            g_object_unref(p);
        }
    });
}

std::optional<ImageDimensions> readImageDimensions(std::span<const std::uint8_t> bytes) {
    if (bytes.empty()) {
        return std::nullopt;
    }
    // Declared before the loader and so destroyed after it, because the signal handlers keep its
    // address.
    Probe probe;
    probe.headerOnly = true;
    LoaderPtr loader(gdk_pixbuf_loader_new());
    g_signal_connect(loader.get(), "size-prepared", G_CALLBACK(onSizePrepared), &probe);
    feed(loader.get(), bytes, probe);
    // Both results are ignored: stopping at the header leaves the loader with an unfinished
    // picture, while the size is already in the Probe.
    close(loader.get());
    return probe.refused ? std::nullopt : probe.declared;
}

PixbufPtr decodeImageScaled(std::span<const std::uint8_t> bytes, int maxWidth, int maxHeight) {
    if (bytes.empty()) {
        return nullptr;
    }
    Probe probe;
    probe.maxWidth = maxWidth;
    probe.maxHeight = maxHeight;
    LoaderPtr loader(gdk_pixbuf_loader_new());
    g_signal_connect(loader.get(), "size-prepared", G_CALLBACK(onSizePrepared), &probe);
    g_signal_connect(loader.get(), "area-updated", G_CALLBACK(onAreaUpdated), &probe);
    const bool fed = feed(loader.get(), bytes, probe);
    const bool closed = close(loader.get());
    // In a full decode, a false `fed` means a failed write or a refused size.
    if (!fed || !closed || probe.refused) {
        return nullptr;
    }
    GdkPixbuf* pixbuf = gdk_pixbuf_loader_get_pixbuf(loader.get());
    // A truncated file leaves a partly filled picture; it shows as broken instead.
    if (pixbuf == nullptr || !probe.declared ||
        (probe.jpeg ? !jpegComplete(bytes) : probe.rowsDone < gdk_pixbuf_get_height(pixbuf))) {
        // JPEGs are judged by their end marker, other formats by their rows: a height of 600
        // filled only to 400 is turned down.
        return nullptr;
    }
    if (probe.target) {
        // Scaling returns a new pixbuf, whose single reference is handed over.
        return adoptPixbuf(gdk_pixbuf_scale_simple(pixbuf, probe.target->width,
                                                   probe.target->height, GDK_INTERP_BILINEAR));
    }
    // The loader owns this pixbuf and goes away on return, so the result needs a reference of its
    // own.
    return adoptPixbuf(GDK_PIXBUF(g_object_ref(pixbuf)));
}

std::optional<std::vector<std::uint8_t>> reencodeAsPng(std::span<const std::uint8_t> bytes) {
    // No limits, so the picture keeps its full size; a truncated one yields nothing to encode.
    const PixbufPtr pixbuf = decodeImageScaled(bytes, 0, 0);
    if (!pixbuf) {
        return std::nullopt;
    }
    gchar* buffer = nullptr;
    gsize size = 0;
    if (!gdk_pixbuf_save_to_buffer(pixbuf.get(), &buffer, &size, "png", nullptr, nullptr)) {
        return std::nullopt;
    }
    // Copied out because the buffer belongs to GLib and must be released with g_free.
    std::vector<std::uint8_t> out(reinterpret_cast<std::uint8_t*>(buffer),
                                  reinterpret_cast<std::uint8_t*>(buffer) + size);
    g_free(buffer);
    return out;
}

}  // namespace kestrova::media
