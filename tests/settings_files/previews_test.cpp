// Previews of stored files: Word text through the one-pass scanner, zip bombs and oversized
// files refused before they are inflated or read, and plain text read only as far as shown.
#include <gtest/gtest.h>
#include <zip.h>

#include <fstream>

#include "core/text/utf.h"
#include "features/settings_screen/files/services/media_asset_preview_loader.h"
#include "features/thought_editor/media/media_preview.h"
#include "support/temp_dir.h"

namespace kestrova::settings_files {
namespace {

// A ZIP in memory with the given entries.
std::vector<std::uint8_t> zipOf(const std::vector<std::pair<std::string, std::string>>& entries) {
    zip_error_t error;
    zip_error_init(&error);
    zip_source_t* buffer = zip_source_buffer_create(nullptr, 0, 0, &error);
    zip_t* zip = zip_open_from_source(buffer, ZIP_TRUNCATE, &error);
    zip_source_keep(buffer);
    for (const auto& [name, bytes] : entries) {
        zip_file_add(zip, name.c_str(), zip_source_buffer(zip, bytes.data(), bytes.size(), 0), 0);
    }
    zip_close(zip);
    zip_source_open(buffer);
    zip_source_seek(buffer, 0, SEEK_END);
    std::vector<std::uint8_t> out(static_cast<std::size_t>(zip_source_tell(buffer)));
    zip_source_seek(buffer, 0, SEEK_SET);
    zip_source_read(buffer, out.data(), out.size());
    zip_source_close(buffer);
    zip_source_free(buffer);
    zip_error_fini(&error);
    return out;
}

std::optional<std::string> docxText(const std::string& body) {
    return media::extractDocxText(
        zipOf({{"word/document.xml", "<w:document><w:body>" + body + "</w:body></w:document>"}}));
}

TEST(DocxText, LayoutTable) {
    const std::pair<std::string, std::optional<std::string>> cases[] = {
        {"<w:p><w:r><w:t>One</w:t></w:r></w:p><w:p></w:p><w:p><w:r><w:t>Two</w:t></w:r></w:p>",
         "One\n\nTwo"},
        {"<w:p><w:r><w:t>a</w:t><w:tab/><w:tab w:val=\"x\"/><w:t>b</w:t><w:br/>"
         "<w:t>c &amp; d &lt;e&gt;</w:t></w:r></w:p>",
         "a\tb\nc & d <e>"},
        {"<w:tbl><w:tr><w:tc><w:t>x</w:t></w:tc><w:tc><w:t>y</w:t></w:tc></w:tr></w:tbl>", "x\ty"},
        {"<w:p><w:r><w:t>\xC2\xA0</w:t></w:r></w:p>", std::nullopt},  // no-break space only
        // "<>" is no tag; a stray "<" runs to the next ">" and goes with it.
        {"<w:p><w:r><w:t>1 <> 2 < 3</w:t></w:r></w:p>", "1 <> 2"},
        {"", std::nullopt},
    };
    for (const auto& [body, expected] : cases) {
        EXPECT_EQ(docxText(body), expected) << body;
    }
    EXPECT_EQ(media::extractDocxText(zipOf({{"other.xml", "<w:t>x</w:t>"}})), std::nullopt);
    const std::vector<std::uint8_t> notZip = {'n', 'o', 'p', 'e'};
    EXPECT_EQ(media::extractDocxText(notZip), std::nullopt);
}

TEST(DocxText, ZipBombIsNotInflated) {
    // 17 MB of one letter packs into a few kilobytes; its stated size is over the cap.
    const auto bomb = zipOf({{"word/document.xml", std::string(17u << 20, 'a')}});
    ASSERT_LT(bomb.size(), 200000u);
    EXPECT_EQ(media::extractDocxText(bomb), std::nullopt);
}

TEST(DocxText, EditorTextPreviewStopsAtTheCap) {
    // The editor's attachment preview holds the whole file; only its start is laid out.
    std::string big(3u << 20, 'y');
    big.replace((1u << 20) - 1, 3, "\xE2\x82\xAC");
    const std::vector<std::uint8_t> bytes(big.begin(), big.end());
    const auto prepared = media::prepareAttachmentPreview(bytes, std::string("txt"), std::nullopt);
    ASSERT_TRUE(prepared.text);
    EXPECT_EQ(prepared.text->size(), (1u << 20) - 1);
    EXPECT_TRUE(text::isValidUtf8(*prepared.text));
}

db::MediaAsset fileAsset(std::string extension) {
    db::MediaAsset asset;
    asset.assetId = "a1";
    asset.mediaType = "file";
    asset.fileExtension = std::move(extension);
    return asset;
}

TEST(PreviewFiles, TextIsReadOnlyAsFarAsShownAndDocxBombsAreUnsupported) {
    kestrova::testing::TempDir dir;
    const auto textPath = (dir.path() / "big.txt").string();
    {
        // The cap falls inside a three-byte character: it goes whole.
        std::ofstream out(textPath, std::ios::binary);
        out << std::string(kMaxTextPreviewBytes - 1, 'x') << "\xE2\x82\xAC"
            << "tail\xFF";
    }
    const auto text = prepareMediaPreviewFile(fileAsset("txt"), textPath);
    ASSERT_TRUE(text);
    EXPECT_EQ(text->kind, MediaAssetPreviewKind::plainText);
    EXPECT_TRUE(text->textCut);
    EXPECT_EQ(text->text->size(), kMaxTextPreviewBytes - 1);
    EXPECT_TRUE(text::isValidUtf8(*text->text));

    const auto smallPath = (dir.path() / "bad.txt").string();
    std::ofstream(smallPath, std::ios::binary) << "ok\xFF";
    const auto bad = prepareMediaPreviewFile(fileAsset("txt"), smallPath);
    ASSERT_TRUE(bad);
    EXPECT_EQ(*bad->text, "ok\xEF\xBF\xBD");  // invalid bytes still preview, replaced
    EXPECT_FALSE(bad->textCut);

    const auto bombPath = (dir.path() / "bomb.docx").string();
    const auto bomb = zipOf({{"word/document.xml", std::string(17u << 20, 'a')}});
    std::ofstream(bombPath, std::ios::binary)
        .write(reinterpret_cast<const char*>(bomb.data()),
               static_cast<std::streamsize>(bomb.size()));
    const auto refused = prepareMediaPreviewFile(fileAsset("docx"), bombPath);
    ASSERT_TRUE(refused);
    EXPECT_EQ(refused->kind, MediaAssetPreviewKind::unsupported);
    EXPECT_FALSE(refused->text);

    EXPECT_FALSE(prepareMediaPreviewFile(fileAsset("txt"), (dir.path() / "gone.txt").string()));
    std::ofstream(dir.path() / "empty.txt");
    EXPECT_FALSE(prepareMediaPreviewFile(fileAsset("txt"), (dir.path() / "empty.txt").string()));
}

}  // namespace
}  // namespace kestrova::settings_files
