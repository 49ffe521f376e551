#include "services/encryption/aes_gcm.h"

#include <openssl/evp.h>
#include <openssl/rand.h>

#include <climits>
#include <memory>

namespace kestrova::services {
namespace {

struct CipherContextDeleter {
    void operator()(EVP_CIPHER_CTX* context) const { EVP_CIPHER_CTX_free(context); }
};
using CipherContext = std::unique_ptr<EVP_CIPHER_CTX, CipherContextDeleter>;

CipherContext newContext() {
    CipherContext context(EVP_CIPHER_CTX_new());
    if (!context) {
        throw std::runtime_error("EVP_CIPHER_CTX_new failed");
    }
    return context;
}

void checkSizes(std::span<const std::uint8_t> key, std::span<const std::uint8_t> nonce,
                std::size_t length) {
    if (key.size() != kAesKeyLength) {
        throw std::invalid_argument("AES-256-GCM needs a 32-byte key, got " +
                                    std::to_string(key.size()) + " bytes");
    }
    if (nonce.size() != kGcmNonceLength) {
        throw std::invalid_argument("AES-GCM needs a 12-byte nonce, got " +
                                    std::to_string(nonce.size()) + " bytes");
    }
    if (length > static_cast<std::size_t>(INT_MAX)) {
        throw std::invalid_argument("Payload too large for one AES-GCM call");
    }
}

void check(int ok, const char* what) {
    if (ok != 1) {
        throw std::runtime_error(std::string("AES-GCM failed in ") + what);
    }
}

}  // namespace

Bytes secureRandomBytes(std::size_t count) {
    Bytes bytes(count);
    if (count > 0 && RAND_bytes(bytes.data(), static_cast<int>(count)) != 1) {
        throw std::runtime_error("The secure random source failed");
    }
    return bytes;
}

GcmSealed aesGcmEncrypt(std::span<const std::uint8_t> key, std::span<const std::uint8_t> nonce,
                        std::span<const std::uint8_t> plain) {
    checkSizes(key, nonce, plain.size());
    const CipherContext context = newContext();
    check(EVP_EncryptInit_ex(context.get(), EVP_aes_256_gcm(), nullptr, nullptr, nullptr), "init");
    check(EVP_CIPHER_CTX_ctrl(context.get(), EVP_CTRL_GCM_SET_IVLEN, kGcmNonceLength, nullptr),
          "nonce length");
    check(EVP_EncryptInit_ex(context.get(), nullptr, nullptr, key.data(), nonce.data()), "key");
    GcmSealed sealed;
    sealed.cipherText.resize(plain.size());
    int written = 0;
    if (!plain.empty()) {
        check(EVP_EncryptUpdate(context.get(), sealed.cipherText.data(), &written, plain.data(),
                                static_cast<int>(plain.size())),
              "update");
    }
    int finalWritten = 0;
    check(EVP_EncryptFinal_ex(context.get(), sealed.cipherText.data() + written, &finalWritten),
          "final");
    check(
        EVP_CIPHER_CTX_ctrl(context.get(), EVP_CTRL_GCM_GET_TAG, kGcmTagLength, sealed.tag.data()),
        "tag");
    return sealed;
}

Bytes aesGcmDecrypt(std::span<const std::uint8_t> key, std::span<const std::uint8_t> nonce,
                    std::span<const std::uint8_t> cipherText, std::span<const std::uint8_t> tag) {
    checkSizes(key, nonce, cipherText.size());
    if (tag.size() != kGcmTagLength) {
        throw AuthenticationError();
    }
    const CipherContext context = newContext();
    check(EVP_DecryptInit_ex(context.get(), EVP_aes_256_gcm(), nullptr, nullptr, nullptr), "init");
    check(EVP_CIPHER_CTX_ctrl(context.get(), EVP_CTRL_GCM_SET_IVLEN, kGcmNonceLength, nullptr),
          "nonce length");
    check(EVP_DecryptInit_ex(context.get(), nullptr, nullptr, key.data(), nonce.data()), "key");
    Bytes plain(cipherText.size());
    int written = 0;
    if (!cipherText.empty()) {
        check(EVP_DecryptUpdate(context.get(), plain.data(), &written, cipherText.data(),
                                static_cast<int>(cipherText.size())),
              "update");
    }
    // OpenSSL reads the expected tag through a non-const pointer but does not change it.
    Bytes expected(tag.begin(), tag.end());
    check(EVP_CIPHER_CTX_ctrl(context.get(), EVP_CTRL_GCM_SET_TAG, kGcmTagLength, expected.data()),
          "tag");
    int finalWritten = 0;
    if (EVP_DecryptFinal_ex(context.get(), plain.data() + written, &finalWritten) != 1) {
        throw AuthenticationError();
    }
    return plain;
}

Bytes sha256(std::span<const std::uint8_t> bytes) {
    Bytes digest(32);
    unsigned int length = 0;
    if (EVP_Digest(bytes.data(), bytes.size(), digest.data(), &length, EVP_sha256(), nullptr) !=
        1) {
        throw std::runtime_error("SHA-256 failed");
    }
    return digest;
}

std::string sha256Hex(std::span<const std::uint8_t> bytes) {
    static constexpr char kDigits[] = "0123456789abcdef";
    std::string hex;
    for (const std::uint8_t byte : sha256(bytes)) {
        hex += kDigits[byte >> 4];
        hex += kDigits[byte & 0xF];
    }
    return hex;
}

}  // namespace kestrova::services
