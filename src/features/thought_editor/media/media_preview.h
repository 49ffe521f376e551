// What an attachment's preview shows: its kind (PDF, text, text of a Word document, or none) and
// the text of a .docx file. The MIME and extension tables are media_types.h's.
#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <string>

namespace kestrova::media {

enum class AttachmentPreviewKind { pdf, plainText, docxText, unsupported };

AttachmentPreviewKind attachmentPreviewKind(const std::optional<std::string>& extension,
                                            const std::optional<std::string>& mimeType);
std::string unescapeXmlEntities(const std::string& text);
// The body text of a Word document; none when it is no document or holds no text.
std::optional<std::string> extractDocxText(std::span<const std::uint8_t> bytes);
// Bytes as UTF-8 with malformed sequences replaced.
std::string textOfBytes(std::span<const std::uint8_t> bytes);

}  // namespace kestrova::media

namespace kestrova::media {

// A file made ready for its preview.
struct PreparedAttachmentPreview {
    AttachmentPreviewKind kind = AttachmentPreviewKind::unsupported;
    std::optional<std::string> text;  // plain text and Word documents
};
PreparedAttachmentPreview prepareAttachmentPreview(std::span<const std::uint8_t> bytes,
                                                   const std::optional<std::string>& extension,
                                                   const std::optional<std::string>& mimeType);

}  // namespace kestrova::media
