// The rules of images attached to a chat message: how many, how large, which formats, and their
// normalising by their bytes (never by the file name) with BMP and TIFF (and HEIF or AVIF where
// a pixbuf loader reads them) converted to PNG.
#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <span>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

namespace kestrova::ai {

inline constexpr std::size_t kAiImagesPerMessage = 4;
inline constexpr std::int64_t kAiImageByteLimit = 10485760;
// A picked or dropped file at or above this goes to the file-size dialog unread.
inline constexpr std::int64_t kAiPickedFileLimit = 52428800;

inline constexpr const char* kAiImageConversionUnavailable = "image_conversion_unavailable";
inline constexpr const char* kAiImageFormatRefused =
    "This image format cannot be converted here. Choose a PNG, JPEG, WebP, or GIF image.";
inline constexpr const char* kAiImageTooLarge =
    "This image is larger than the 10 MB on-device AI limit.";
inline constexpr const char* kAiImageUnreadable = "Could not read the selected image.";
inline constexpr const char* kAiImageLimitReached = "You can attach up to 4 images to one message.";

struct AiNormalizedImage {
    std::vector<std::uint8_t> bytes;
    std::string extension;  // "jpg", "png", "webp", "gif"
    std::string mimeType;
};

// A refusal of the normaliser, with a code callers can tell apart and a message for the user.
class AiImageConversionError : public std::runtime_error {
  public:
    AiImageConversionError(std::string code, const std::string& message)
        : std::runtime_error(message), code(std::move(code)) {}
    std::string code;
};

// Re-encodes image bytes as PNG; none when no loader reads them.
using AiPngConverter =
    std::function<std::optional<std::vector<std::uint8_t>>(std::span<const std::uint8_t>)>;

// The converter over gdk-pixbuf's loaders.
std::optional<std::vector<std::uint8_t>> pixbufToPng(std::span<const std::uint8_t> bytes);

class AiImageNormalizationService {
  public:
    explicit AiImageNormalizationService(AiPngConverter toPng = pixbufToPng)
        : toPng_(std::move(toPng)) {}
    // The type comes from the leading bytes, else from `extension`; JPEG, PNG, WebP and GIF keep
    // their bytes, BMP, TIFF, HEIC, HEIF and AVIF become PNG when a loader reads them. Anything
    // else throws AiImageConversionError.
    AiNormalizedImage normalize(std::vector<std::uint8_t> bytes, std::string_view extension) const;

  private:
    AiPngConverter toPng_;
};

// Whether the leading bytes carry any image signature the normaliser knows.
bool hasImageSignature(std::span<const std::uint8_t> bytes);

// The file name without its last extension (when its last "." is not the first character), then
// "." and the normalised extension: "IMG_1.jpeg" → "IMG_1.jpg".
std::string aiImageLabel(std::string_view fileName, std::string_view extension);

}  // namespace kestrova::ai
