// AES-256-GCM with a 12-byte nonce, a 16-byte tag and no associated data: the one cipher of
// synced rows and media files. Plain functions over byte buffers, safe on any thread.
#pragma once

#include <array>
#include <cstdint>
#include <span>
#include <stdexcept>
#include <string>
#include <vector>

namespace kestrova::services {

using Bytes = std::vector<std::uint8_t>;

inline constexpr std::size_t kAesKeyLength = 32;
inline constexpr std::size_t kGcmNonceLength = 12;
inline constexpr std::size_t kGcmTagLength = 16;

// The tag did not verify: wrong key, or altered cipher text, nonce or tag.
class AuthenticationError : public std::runtime_error {
  public:
    AuthenticationError() : std::runtime_error("SecretBox has wrong message authentication code") {}
};

struct GcmSealed {
    Bytes cipherText;
    std::array<std::uint8_t, kGcmTagLength> tag{};
};

// `count` bytes from the operating system's secure random source.
Bytes secureRandomBytes(std::size_t count);

// Throws std::invalid_argument for a key that is not 32 bytes or a nonce that is not 12.
GcmSealed aesGcmEncrypt(std::span<const std::uint8_t> key, std::span<const std::uint8_t> nonce,
                        std::span<const std::uint8_t> plain);
// Throws AuthenticationError when the tag does not verify.
Bytes aesGcmDecrypt(std::span<const std::uint8_t> key, std::span<const std::uint8_t> nonce,
                    std::span<const std::uint8_t> cipherText, std::span<const std::uint8_t> tag);

// 64 lower-case hexadecimal digits.
std::string sha256Hex(std::span<const std::uint8_t> bytes);
Bytes sha256(std::span<const std::uint8_t> bytes);

}  // namespace kestrova::services
