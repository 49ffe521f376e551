// The MIME table of attachments and the helpers every path by which a file enters a note uses:
// clean extensions, MIME types, display names of unnamed files and the kind of block a file
// becomes (image, audio or file).
#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>

namespace kestrova::media {

using OptText = std::optional<std::string>;

enum class AttachmentKind { image, audio, file };

// Trimmed, lower-cased, kept to a-z and 0-9; none when nothing is left.
OptText normalizeFileExtension(const OptText& extension);
OptText mimeTypeForExtension(const OptText& extension);
// The name's own extension (after its last dot, lower-cased), else the written extension of
// the MIME type (lower-cased, not trimmed), else none.
OptText extensionForFileName(const OptText& name, const OptText& mimeType);
// The stored-extension table: the written extensions less audio/flac.
OptText fileExtensionForMimeType(const OptText& mimeType);
OptText audioMimeOrNull(const OptText& mimeType);
bool isImageAttachment(const OptText& mimeType, const OptText& name);
bool isAudioAttachment(const OptText& mimeType, const OptText& name);
// The reported type unless missing or generic, else the type of the name's extension.
OptText effectiveMimeType(const OptText& mimeType, const OptText& name);
std::string attachmentDisplayName(const OptText& name, const OptText& mimeType,
                                  const OptText& fileExtension = std::nullopt);
// Decodes the bytes only when neither type nor name tells the kind.
AttachmentKind attachmentKind(std::span<const std::uint8_t> bytes, const OptText& mimeType,
                              const OptText& name);

}  // namespace kestrova::media
