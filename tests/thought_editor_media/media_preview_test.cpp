// What an attachment's preview shows: the kind table, the narrow type tables and the text of a
// Word document (built here as a real ZIP archive).
#include "features/thought_editor/media/media_preview.h"

#include <gtest/gtest.h>
#include <zip.h>

#include <cstring>

namespace kestrova::media {
namespace {

// Builds the archive in memory: libzip writes into a buffer source, whose bytes are then read back
// into a vector. The entry name is a parameter so that a test can store the same XML where a Word
// reader does not look.
std::vector<std::uint8_t> docx(const std::string& documentXml, const char* entry) {
    zip_error_t error;
    zip_error_init(&error);
    zip_source_t* buffer = zip_source_buffer_create(nullptr, 0, 0, &error);
    // Closing the archive drops its own reference to the source. This extra one keeps the buffer
    // alive for reading back, and zip_source_free below gives it up.
    zip_source_keep(buffer);
    zip_t* archive = zip_open_from_source(buffer, ZIP_TRUNCATE, &error);
    // The last argument of zip_source_buffer hands the copy to libzip, which releases it with
    // free(), so it has to come from malloc.
    auto* copy = static_cast<char*>(std::malloc(documentXml.size()));
    std::memcpy(copy, documentXml.data(), documentXml.size());
    zip_source_t* content = zip_source_buffer(archive, copy, documentXml.size(), 1);
    zip_file_add(archive, entry, content, ZIP_FL_OVERWRITE);
    // The entry is written only at this point, so the size can't be taken any earlier.
    zip_close(archive);
    zip_source_open(buffer);
    zip_source_seek(buffer, 0, SEEK_END);
    const auto size = zip_source_tell(buffer);
    zip_source_seek(buffer, 0, SEEK_SET);
    std::vector<std::uint8_t> out(static_cast<std::size_t>(size));
    zip_source_read(buffer, out.data(), static_cast<zip_uint64_t>(size));
    zip_source_close(buffer);
    zip_source_free(buffer);
    zip_error_fini(&error);
    return out;
}

TEST(MediaPreview, KindsAndXmlEntities) {
    using K = AttachmentPreviewKind;
    EXPECT_EQ(attachmentPreviewKind("PDF", std::nullopt), K::pdf);
    // An extension that says nothing leaves the choice to the MIME type, which is trimmed and
    // compared without regard to case.
    EXPECT_EQ(attachmentPreviewKind("bin", " Application/PDF "), K::pdf);
    EXPECT_EQ(attachmentPreviewKind("docx", std::nullopt), K::docxText);
    EXPECT_EQ(attachmentPreviewKind("bin", "text/csv"), K::plainText);
    EXPECT_EQ(attachmentPreviewKind("yml", std::nullopt), K::plainText);
    EXPECT_EQ(attachmentPreviewKind("doc", "application/msword"), K::unsupported);
    // Entities are decoded in one pass: "&amp;lt;" becomes "&lt;" and is not decoded again to "<".
    // An unknown entity stays as written.
    EXPECT_EQ(unescapeXmlEntities("a &amp;lt; b &lt; c&#9;&unknown;"), "a &lt; b < c\t&unknown;");
}

TEST(MediaPreview, WordDocumentText) {
    const std::string xml =
        "<w:document><w:body><w:p><w:r><w:t>Hello\u00A0&amp; welcome</w:t></w:r></w:p>"
        "<w:p><w:r><w:t>A</w:t><w:tab/><w:t>B</w:t><w:br/><w:t>C</w:t></w:r></w:p>"
        "<w:tbl><w:tr><w:tc><w:p><w:t>x</w:t></w:p></w:tc></w:tr></w:tbl></w:body></w:document>";
    // The no-break space comes out as a plain space, paragraphs are parted by a blank line, a tab
    // element gives "\t" and a break gives "\n". Only the start is compared, so the layout of the
    // table's text is left open.
    const auto text = extractDocxText(docx(xml, "word/document.xml"));
    ASSERT_TRUE(text);
    EXPECT_TRUE(text->starts_with("Hello & welcome\n\nA\tB\nC")) << *text;
    EXPECT_FALSE(extractDocxText(docx(xml, "other.xml")));
    // A document with nothing but white space counts as having no text, so the result is empty and
    // not a blank string.
    EXPECT_FALSE(extractDocxText(docx("<w:p>  </w:p>", "word/document.xml")));
    const std::vector<std::uint8_t> notZip{'P', 'K', 1, 2};
    EXPECT_FALSE(extractDocxText(notZip));
    // The extension alone would give docxText, but the kind falls back to unsupported when no text
    // can be extracted.
    const auto prepared = prepareAttachmentPreview(notZip, "docx", std::nullopt);
    EXPECT_EQ(prepared.kind, AttachmentPreviewKind::unsupported);
    // 0xE9 cannot end a UTF-8 string, so it is replaced by U+FFFD, whose three bytes are EF BF BD.
    const std::vector<std::uint8_t> latin{'c', 'a', 'f', 0xE9};
    EXPECT_EQ(prepareAttachmentPreview(latin, "txt", std::nullopt).text, "caf\xEF\xBF\xBD");
}

}  // namespace
}  // namespace kestrova::media
