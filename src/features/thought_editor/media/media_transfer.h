// How files arrive by paste and drop: the image type of the first bytes, the name an unnamed
// picture gets, and note titles from file names.
#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <vector>

namespace kestrova::media {

// The image MIME types tried in order when an item offers several.
const std::vector<std::string>& droppedImageMimeTypes();
// What the editor accepts from the desktop: the image types, then "text/uri-list".
std::vector<std::string> dropFormatsToRegister();

std::optional<std::string> sniffImageMime(std::span<const std::uint8_t> bytes);
// The clipboard format (a MIME type) an image is offered in: the given type or the sniffed one
// when it is one of the encodings the clipboard carries.
std::optional<std::string> clipboardImageFormatFor(std::span<const std::uint8_t> bytes,
                                                   const std::optional<std::string>& mimeType);
// "Image " and five random digits.
std::string defaultPastedImageName();
// "summer_trip-2024.final.jpg" -> "summer trip 2024.final"; "Attachment" when nothing is left.
std::string attachmentTitleFromFileName(const std::string& name);

}  // namespace kestrova::media
