// A picture written out inside a data: URL (an "img" of pasted HTML): its bytes, checked before
// anything is stored. The size is known from the URL's length, so an oversized one is refused
// without decoding it.
#pragma once

#include <cstdint>
#include <optional>
#include <string_view>

#include "features/thought_editor/media/media_insertion.h"

namespace kestrova::media {

enum class PictureDataUrlProblem {
    none,
    notDataUrl,       // the address is not a data: URL
    unsupportedType,  // not one of the picture types a note keeps (SVG, text, no type ...)
    damaged,          // a broken encoding, no bytes, or bytes that are no picture of its type
    tooLarge,         // at least `maxBytes` once decoded
};

struct PictureDataUrl {
    std::optional<PickedAttachment> file;  // the picture, named as a pasted one
    PictureDataUrlProblem problem = PictureDataUrlProblem::none;
    std::int64_t byteCount = 0;  // the decoded size; for a refused oversized one, its size
};

// Base64 (white space allowed, padding optional) or percent-encoded payloads of the image types
// a paste takes; the stored type is the one the bytes show.
PictureDataUrl decodePictureDataUrl(std::string_view url,
                                    std::int64_t maxBytes = kMaxSyncableFileBytes);

}  // namespace kestrova::media
