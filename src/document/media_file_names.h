// Names of stored media files: the extension a file is stored under, the preview a non-image,
// non-audio file gets, the name a file is shown under, and the image MIME test. One MIME table
// serves both the stored extension and the shown name, so the two always agree.
#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace kestrova::thought_editor {

enum class MediaAssetPreviewKind { image, audio, pdf, plainText, docxText, unsupported };

// The hint trimmed, lower-cased and kept to a-z and 0-9; else the MIME type's extension
// ("bin" for a type the table does not know). Never empty.
std::string mediaFileExtension(std::string_view extensionHint, std::string_view mimeType);
MediaAssetPreviewKind mediaAssetPreviewKindFor(std::string_view fileExtension,
                                               std::string_view mimeType);
// The trimmed display name, else "voice-note", "image" or "attachment" by media type with the
// stored extension.
std::string mediaAssetFileName(std::string_view displayName, std::string_view fileExtension,
                               std::string_view mediaType, std::string_view mimeType);
// The trimmed, lower-cased type when it is an image type.
std::optional<std::string> imageMimeOrNull(std::string_view mimeType);

}  // namespace kestrova::thought_editor
