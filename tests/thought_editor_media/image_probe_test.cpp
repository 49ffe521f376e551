// Image probing with real encoders and hostile bytes: declared sizes, scaled decoding, and
// corrupt or oversized images that must come back as "no image" without allocating their pixels.
#include "features/thought_editor/media/image_probe.h"

#include <gdk-pixbuf/gdk-pixbuf.h>
#include <gtest/gtest.h>
#include <zlib.h>

#include "features/thought_editor/media/media_types.h"

namespace kestrova::media {
namespace {

std::vector<std::uint8_t> encode(int width, int height, const char* type) {
    auto pixbuf = adoptPixbuf(gdk_pixbuf_new(GDK_COLORSPACE_RGB, FALSE, 8, width, height));
    // Noise, so that every part of the file carries rows of the picture.
    guchar* pixels = gdk_pixbuf_get_pixels(pixbuf.get());
    const auto bytes = static_cast<std::size_t>(gdk_pixbuf_get_rowstride(pixbuf.get())) *
                       static_cast<std::size_t>(height);
    std::uint32_t seed = 7;
    for (std::size_t i = 0; i < bytes; ++i) {
        seed = seed * 1103515245u + 12345u;
        pixels[i] = static_cast<guchar>(seed >> 16);
    }
    gchar* buffer = nullptr;
    gsize size = 0;
    EXPECT_TRUE(gdk_pixbuf_save_to_buffer(pixbuf.get(), &buffer, &size, type, nullptr, nullptr));
    std::vector<std::uint8_t> out(buffer, buffer + size);
    g_free(buffer);
    return out;
}

void put32(std::vector<std::uint8_t>& out, std::uint32_t v) {
    for (int shift : {24, 16, 8, 0}) {
        out.push_back(static_cast<std::uint8_t>(v >> shift));
    }
}

void chunk(std::vector<std::uint8_t>& out, const char* type, std::vector<std::uint8_t> data) {
    put32(out, static_cast<std::uint32_t>(data.size()));
    std::vector<std::uint8_t> body(type, type + 4);
    body.insert(body.end(), data.begin(), data.end());
    out.insert(out.end(), body.begin(), body.end());
    put32(out, static_cast<std::uint32_t>(crc32(0, body.data(), static_cast<uInt>(body.size()))));
}

// A PNG that declares width x height and then holds only the first few rows of pixel data.
std::vector<std::uint8_t> truncatedPng(std::uint32_t width, std::uint32_t height) {
    std::vector<std::uint8_t> header;
    put32(header, width);
    put32(header, height);
    header.insert(header.end(), {8, 6, 0, 0, 0});
    std::vector<std::uint8_t> out{0x89, 'P', 'N', 'G', '\r', '\n', 0x1a, '\n'};
    chunk(out, "IHDR", header);
    std::vector<std::uint8_t> raw(2 * (1 + 4 * std::min<std::uint32_t>(width, 1000)), 0);
    uLongf size = compressBound(static_cast<uLong>(raw.size()));
    std::vector<std::uint8_t> packed(size);
    compress(packed.data(), &size, raw.data(), static_cast<uLong>(raw.size()));
    packed.resize(size / 2);  // cut mid-stream
    chunk(out, "IDAT", packed);
    return out;
}

TEST(ImageProbe, SizesAndScaledDecodes) {
    for (const char* type : {"png", "jpeg", "bmp", "tiff"}) {
        const auto bytes = encode(400, 300, type);
        EXPECT_EQ(readImageDimensions(bytes), (ImageDimensions{400, 300})) << type;
        const auto thumb = decodeImageScaled(bytes, 100, 0);
        ASSERT_TRUE(thumb) << type;
        EXPECT_EQ(gdk_pixbuf_get_width(thumb.get()), 100);
        EXPECT_EQ(gdk_pixbuf_get_height(thumb.get()), 75);
        const auto full = decodeImageScaled(bytes, 1000, 1000);  // never scaled up
        EXPECT_EQ(gdk_pixbuf_get_width(full.get()), 400);
    }
    const auto png = reencodeAsPng(encode(20, 10, "jpeg"));
    ASSERT_TRUE(png);
    EXPECT_EQ(readImageDimensions(*png), (ImageDimensions{20, 10}));
    EXPECT_EQ(attachmentKind(*png, std::nullopt, "data"), AttachmentKind::image);
}

TEST(ImageProbe, HostileImagesAreRefusedWithoutTheirPixels) {
    const auto huge = truncatedPng(30000, 30000);
    EXPECT_FALSE(readImageDimensions(huge));
    EXPECT_FALSE(decodeImageScaled(huge, 200, 200));
    EXPECT_FALSE(reencodeAsPng(huge));

    auto jpeg = encode(800, 600, "jpeg");
    jpeg.resize(jpeg.size() / 3);
    EXPECT_FALSE(decodeImageScaled(jpeg, 200, 0));
    const std::vector<std::uint8_t> noise(1000, 0x5a);
    EXPECT_FALSE(readImageDimensions(noise));
    EXPECT_FALSE(decodeImageScaled(noise, 10, 10));
    EXPECT_FALSE(decodeImageScaled({}, 10, 10));
    EXPECT_FALSE(reencodeAsPng(noise));
    // Within limits but missing its data: the header still reads, the decode is broken.
    const auto small = truncatedPng(100, 100);
    EXPECT_EQ(readImageDimensions(small), (ImageDimensions{100, 100}));
    EXPECT_FALSE(decodeImageScaled(small, 50, 50));
}

}  // namespace
}  // namespace kestrova::media
