// AES-256-GCM with a 12-byte nonce, a 16-byte tag and no associated data: the one cipher of
// synced rows and media files. Plain functions over byte buffers, safe on any thread.
#pragma once

#include <array>
#include <cstdint>
#include <memory>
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

// One key's cipher context for many messages of one direction: the key is set once and each
// message only sets its nonce (a batch of rows spends no time re-creating contexts). Not shared
// between threads: each worker makes its own.
class AesGcmContext {
  public:
    enum class Direction { encrypt, decrypt };
    // Throws std::invalid_argument for a key that is not 32 bytes.
    AesGcmContext(std::span<const std::uint8_t> key, Direction direction);
    ~AesGcmContext();
    AesGcmContext(const AesGcmContext&) = delete;
    AesGcmContext& operator=(const AesGcmContext&) = delete;

    // Writes plain.size() bytes of cipher text to `cipherOut` and the tag to `tagOut`.
    void encrypt(std::span<const std::uint8_t> nonce, std::span<const std::uint8_t> plain,
                 std::uint8_t* cipherOut, std::span<std::uint8_t, kGcmTagLength> tagOut);
    // Writes cipherText.size() bytes to `plainOut`, which may be cipherText.data() (in place);
    // throws AuthenticationError when the tag does not verify (the bytes written must then not be
    // used).
    void decrypt(std::span<const std::uint8_t> nonce, std::span<const std::uint8_t> cipherText,
                 std::span<const std::uint8_t> tag, std::uint8_t* plainOut);

  private:
    struct State;
    std::unique_ptr<State> state_;
    Direction direction_;
};

// 64 lower-case hexadecimal digits.
std::string sha256Hex(std::span<const std::uint8_t> bytes);
Bytes sha256(std::span<const std::uint8_t> bytes);

}  // namespace kestrova::services
