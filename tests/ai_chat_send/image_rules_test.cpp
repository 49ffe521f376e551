// Images are typed by their bytes, not their names; BMP and TIFF become PNG; formats no loader
// reads are refused with one message.
#include <gdk-pixbuf/gdk-pixbuf.h>
#include <gtest/gtest.h>

#include "features/ai/chat/presentation/send/ai_chat_image_rules.h"

namespace kestrova::ai {
namespace {

std::vector<std::uint8_t> bytesOf(std::string_view head, std::size_t size = 32) {
    std::vector<std::uint8_t> out(head.begin(), head.end());
    out.resize(std::max(size, out.size()), 0);
    return out;
}

// A real 16×16 image in `type` ("bmp", "tiff", "avif"), written by gdk-pixbuf's savers; empty
// when this machine has no saver for it.
std::vector<std::uint8_t> encoded(const char* type) {
    GdkPixbuf* pixbuf = gdk_pixbuf_new(GDK_COLORSPACE_RGB, FALSE, 8, 16, 16);
    gdk_pixbuf_fill(pixbuf, 0x3366ccff);
    gchar* buffer = nullptr;
    gsize size = 0;
    if (!gdk_pixbuf_save_to_buffer(pixbuf, &buffer, &size, type, nullptr, nullptr)) {
        g_object_unref(pixbuf);
        return {};
    }
    std::vector<std::uint8_t> out(buffer, buffer + size);
    g_free(buffer);
    g_object_unref(pixbuf);
    return out;
}

const std::string_view kPng("\x89PNG\r\n\x1a\n", 8);
const std::string_view kJpeg("\xFF\xD8\xFF\xE0", 4);

TEST(AiImageRules, NormalisingGoesByTheBytes) {
    struct Case {
        std::vector<std::uint8_t> bytes;
        std::string extension;
        std::string mime;
        std::string ext;
    };
    const std::vector<Case> cases = {
        {bytesOf(kPng), "jpeg", "image/png", "png"},  // the name says JPEG, the bytes PNG
        {bytesOf(kJpeg), "png", "image/jpeg", "jpg"},
        {bytesOf("GIF89a"), "", "image/gif", "gif"},
        {bytesOf(std::string("RIFF\0\0\0\0WEBP", 12)), "", "image/webp", "webp"},
        {bytesOf("no signature here"), " JPG ", "image/jpeg", "jpg"},  // extension fallback
        {bytesOf("no signature here"), "webp", "image/webp", "webp"},
    };
    const AiImageNormalizationService service;
    for (const Case& c : cases) {
        const AiNormalizedImage image = service.normalize(c.bytes, c.extension);
        EXPECT_EQ(image.mimeType, c.mime) << c.extension;
        EXPECT_EQ(image.extension, c.ext) << c.extension;
        EXPECT_EQ(image.bytes, c.bytes) << "passed through unchanged";
    }
}

TEST(AiImageRules, BmpAndTiffBecomePng) {
    const AiImageNormalizationService service;
    // AVIF only where a loader and a saver for it are installed.
    for (const char* type : {"bmp", "tiff", "avif"}) {
        const std::vector<std::uint8_t> bytes = encoded(type);
        if (bytes.empty()) {
            ASSERT_STREQ(type, "avif") << "gdk-pixbuf always writes BMP and TIFF";
            continue;
        }
        const AiNormalizedImage image = service.normalize(bytes, "");
        EXPECT_EQ(image.mimeType, "image/png") << type;
        EXPECT_EQ(image.extension, "png") << type;
        ASSERT_GE(image.bytes.size(), 8u);
        EXPECT_EQ(std::vector<std::uint8_t>(image.bytes.begin(), image.bytes.begin() + 8),
                  bytesOf(kPng, 8))
            << type;
    }
}

TEST(AiImageRules, UnreadableFormatsAreRefusedWithOneMessage) {
    const std::vector<std::pair<std::vector<std::uint8_t>, std::string>> cases = {
        {bytesOf("not an image at all"), ""},
        {bytesOf("not an image at all"), "txt"},
        // A HEIC header no loader can decode, and a BMP header with nothing behind it.
        {bytesOf(std::string("\0\0\0\x18"
                             "ftypheic",
                             12)),
         "heic"},
        {bytesOf("BM"), "bmp"},
    };
    const AiImageNormalizationService service;
    for (const auto& [bytes, extension] : cases) {
        try {
            service.normalize(bytes, extension);
            ADD_FAILURE() << "accepted ." << extension;
        } catch (const AiImageConversionError& error) {
            EXPECT_EQ(error.code, kAiImageConversionUnavailable);
            EXPECT_STREQ(error.what(), kAiImageFormatRefused);
        }
    }
}

TEST(AiImageRules, LabelsTakeTheNormalisedExtension) {
    const std::vector<std::tuple<std::string, std::string, std::string>> cases = {
        {"IMG_1.jpeg", "jpg", "IMG_1.jpg"},
        {"scan.jpeg", "png", "scan.png"},
        {"photo", "png", "photo.png"},
        {".hidden", "gif", ".hidden.gif"},  // a leading dot is not an extension
        {"a.b.tiff", "png", "a.b.png"},
    };
    for (const auto& [name, ext, label] : cases) {
        EXPECT_EQ(aiImageLabel(name, ext), label) << name;
    }
}

}  // namespace
}  // namespace kestrova::ai
