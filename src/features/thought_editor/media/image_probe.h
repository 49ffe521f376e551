// Image bytes through gdk-pixbuf: the pixel size, a decode scaled to the size it is shown at,
// and re-encoding as PNG. Images that declare more pixels than kMaxImagePixels are refused
// before any pixel memory is taken, so a hostile header cannot exhaust memory.
#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <span>
#include <vector>

typedef struct _GdkPixbuf GdkPixbuf;

namespace kestrova::media {

inline constexpr std::int64_t kMaxImagePixels = 50'000'000;
inline constexpr int kMaxImageSide = 20'000;

struct ImageDimensions {
    int width = 0;
    int height = 0;
    friend bool operator==(const ImageDimensions&, const ImageDimensions&) = default;
};

// Owns one reference of a pixbuf.
using PixbufPtr = std::shared_ptr<GdkPixbuf>;
PixbufPtr adoptPixbuf(GdkPixbuf* pixbuf);

// The declared size when the bytes are an image the decoder reads and within the limits; none
// otherwise. Reads the header only.
std::optional<ImageDimensions> readImageDimensions(std::span<const std::uint8_t> bytes);
// The first frame scaled down (never up) to fit maxWidth x maxHeight (0: no bound); null for
// bytes that are no image, truncated or corrupt, or over the limits. Safe on any thread.
PixbufPtr decodeImageScaled(std::span<const std::uint8_t> bytes, int maxWidth, int maxHeight);
// PNG bytes of the first frame; none when the bytes do not decode or encoding fails.
std::optional<std::vector<std::uint8_t>> reencodeAsPng(std::span<const std::uint8_t> bytes);

}  // namespace kestrova::media
