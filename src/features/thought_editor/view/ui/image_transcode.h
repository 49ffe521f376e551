// Pictures for the clipboard: a stored image that is neither PNG nor JPEG goes on the clipboard
// as PNG first (most applications take PNG), decoded and encoded again with gdk-pixbuf.
#pragma once

#include <cstdint>
#include <optional>
#include <vector>

namespace kestrova::thought_editor::view {

// The PNG bytes of the image's first frame; none when the bytes do not decode.
std::optional<std::vector<std::uint8_t>> transcodeImageToPng(
    const std::vector<std::uint8_t>& bytes);

}  // namespace kestrova::thought_editor::view
