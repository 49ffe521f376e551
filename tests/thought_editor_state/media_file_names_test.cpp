// Stored media names as tables: the extension (hint first, then one MIME table that knows PNG),
// the preview kind of other files, the shown name (which uses the same table), the image test.
#include <gtest/gtest.h>

#include "document/media_file_names.h"

namespace kestrova::thought_editor {
namespace {

TEST(MediaFileNames, ExtensionTable) {
    const std::vector<std::tuple<std::string, std::string, std::string>> cases = {
        {".JPEG ", "", "jpeg"},
        {"...", "image/png", "png"},
        {"", "IMAGE/WEBP", "webp"},
        {"", " image/webp", "bin"},  // the MIME type is not trimmed
        {"", "audio/x-m4a", "m4a"},
        {"", "application/octet-stream", "bin"},
        {"", "", "bin"},
    };
    for (const auto& [hint, mime, expected] : cases) {
        EXPECT_EQ(mediaFileExtension(hint, mime), expected) << hint << "|" << mime;
    }
}

TEST(MediaFileNames, PreviewKindAndNames) {
    EXPECT_EQ(mediaAssetPreviewKindFor("yml", ""), MediaAssetPreviewKind::plainText);
    EXPECT_EQ(mediaAssetPreviewKindFor("PDF", ""), MediaAssetPreviewKind::pdf);
    EXPECT_EQ(mediaAssetPreviewKindFor("", " Text/CSV "), MediaAssetPreviewKind::plainText);
    EXPECT_EQ(mediaAssetPreviewKindFor("docx", ""), MediaAssetPreviewKind::docxText);
    EXPECT_EQ(mediaAssetPreviewKindFor("xyz", "application/x-thing"),
              MediaAssetPreviewKind::unsupported);

    EXPECT_EQ(mediaAssetFileName("  Report.pdf ", "", "file", ""), "Report.pdf");
    // The shown name takes its extension from the same table as the stored file.
    EXPECT_EQ(mediaAssetFileName("", "", "audio", "audio/mp4"), "voice-note.m4a");
    EXPECT_EQ(mediaAssetFileName("", "", "image", "image/png"), "image.png");
    EXPECT_EQ(mediaAssetFileName("", "TXT", "other", ""), "attachment.txt");
    EXPECT_EQ(mediaAssetFileName("", "", "file", "application/x-thing"), "attachment.bin");

    EXPECT_EQ(imageMimeOrNull(" Image/PNG "), "image/png");
    EXPECT_FALSE(imageMimeOrNull("video/mp4"));
    EXPECT_FALSE(imageMimeOrNull("  "));
}

}  // namespace
}  // namespace kestrova::thought_editor
