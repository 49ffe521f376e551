// How an attachment is described: its title, kind label and icon, size text and the playback
// times of audio. Pure text helpers shared by the file and audio blocks, the download panel and
// the previews.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace kestrova::media {

enum class AttachmentIcon { pdf, document, table, slideshow, archive, text, paperclip };

// The trimmed file name; without one a name by the asset's kind ("voice-note" for audio,
// "image" for a picture, else "attachment") with its extension, or the MIME type's.
std::string attachmentDisplayTitle(const std::optional<std::string>& fileName,
                                   const std::optional<std::string>& assetExtension,
                                   const std::optional<std::string>& assetMimeType,
                                   std::string_view mediaType = {});
// The cleaned text after the last dot of the trimmed name, when that dot is neither first nor
// last.
std::optional<std::string> extensionOfName(const std::optional<std::string>& name);
std::string attachmentKindLabel(const std::optional<std::string>& extension,
                                const std::optional<std::string>& mimeType);
AttachmentIcon attachmentKindIcon(const std::optional<std::string>& extension,
                                  const std::optional<std::string>& mimeType);
// A themed icon name for the kind icon.
const char* attachmentIconName(AttachmentIcon icon);
// "1023 B", "1.0 KB", "100 KB", up to TB.
std::string formatByteSize(std::int64_t count);
// Whole minutes, ":" and two-digit seconds; no hours part ("62:05").
std::string formatPlaybackDuration(std::int64_t milliseconds);

}  // namespace kestrova::media
