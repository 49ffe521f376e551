// Conversions between what the desktop puts in a selection and what the app works with: URI
// lists and local paths, HTML in the encodings other programs use, image types and PNG bytes.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace kestrova::platform::plugin {

using Bytes = std::vector<std::uint8_t>;

// The entries of a "text/uri-list" body (comments and blank lines left out).
std::vector<std::string> parseUriList(const std::string& body);

// The local paths of the "file:" URIs among `uris`, in order; other URIs are left out.
std::vector<std::string> localPathsOf(const std::vector<std::string>& uris);

// The URIs of a "x-special/gnome-copied-files" body ("copy" or "cut", then one URI a line).
std::vector<std::string> parseCopiedFiles(const std::string& body);

// HTML as UTF-8: UTF-16 with a byte-order mark is converted, trailing NULs are dropped. None when
// the bytes are not text.
std::optional<std::string> htmlText(const Bytes& bytes);

// The image type told from the leading bytes ("image/png", "image/jpeg", "image/gif",
// "image/webp", "image/tiff", "image/bmp"), or empty.
std::string sniffImageMimeType(const Bytes& bytes);

// Decodes any image the toolkit reads and encodes it as PNG; none when it cannot be decoded.
std::optional<Bytes> toPng(const Bytes& encoded);

}  // namespace kestrova::platform::plugin
