/*
 * Seals and opens byte buffers with AES-256-GCM through OpenSSL's EVP interface, and supplies
 * random bytes and SHA-256 digests. An AesGcmContext gets its cipher, nonce length and key once,
 * in that order; after that each message sets a nonce, runs the data through and finishes with the
 * tag. The one-shot functions check their sizes, build such a context for one direction and use it
 * for a single message. Wrong key or nonce sizes surface as std::invalid_argument, a tag that does
 * not verify as AuthenticationError, and other OpenSSL failures as std::runtime_error.
 */
#include "services/encryption/aes_gcm.h"

#include <openssl/evp.h>
#include <openssl/rand.h>

#include <algorithm>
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

// EVP takes the key and nonce as bare pointers, so their lengths must be checked before the call.
// The context's own methods pass withKey = false, since the constructor has already checked the
// key.
void checkSizes(std::span<const std::uint8_t> key, std::span<const std::uint8_t> nonce,
                std::size_t length, bool withKey = true) {
    if (withKey && key.size() != kAesKeyLength) {
        throw std::invalid_argument("AES-256-GCM needs a 32-byte key, got " +
                                    std::to_string(key.size()) + " bytes");
    }
    if (nonce.size() != kGcmNonceLength) {
        throw std::invalid_argument("AES-GCM needs a 12-byte nonce, got " +
                                    std::to_string(nonce.size()) + " bytes");
    }
    // EVP update calls take the length as an int: 2147483647 bytes still pass, one more throws
    // here instead of turning negative in the cast.
    if (length > static_cast<std::size_t>(INT_MAX)) {
        throw std::invalid_argument("Payload too large for one AES-GCM call");
    }
}

// OpenSSL reports success as exactly 1, so 0 and negative results both throw. The final step of
// decryption does not go through here, because a failure there has its own exception type.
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

// Keeps the OpenSSL type out of the header. The destructor is defined in this file because
// unique_ptr needs the complete State to delete it.
struct AesGcmContext::State {
    CipherContext context = newContext();
};

AesGcmContext::AesGcmContext(std::span<const std::uint8_t> key, Direction direction)
    : state_(std::make_unique<State>()), direction_(direction) {
    if (key.size() != kAesKeyLength) {
        throw std::invalid_argument("AES-256-GCM needs a 32-byte key, got " +
                                    std::to_string(key.size()) + " bytes");
    }
    EVP_CIPHER_CTX* context = state_->context.get();
    const bool encrypting = direction == Direction::encrypt;
    // The cipher is chosen without a key first, because the nonce length can only be set on a
    // context that already has a cipher. The key follows in a call of its own.
    check(EVP_CipherInit_ex(context, EVP_aes_256_gcm(), nullptr, nullptr, nullptr,
                            encrypting ? 1 : 0),
          "init");
    check(EVP_CIPHER_CTX_ctrl(context, EVP_CTRL_GCM_SET_IVLEN, kGcmNonceLength, nullptr),
          "nonce length");
    check(EVP_CipherInit_ex(context, nullptr, nullptr, key.data(), nullptr, encrypting ? 1 : 0),
          "key");
}

AesGcmContext::~AesGcmContext() = default;

void AesGcmContext::encrypt(std::span<const std::uint8_t> nonce,
                            std::span<const std::uint8_t> plain, std::uint8_t* cipherOut,
                            std::span<std::uint8_t, kGcmTagLength> tagOut) {
    if (direction_ != Direction::encrypt) {
        throw std::logic_error("AES-GCM context made for decryption");
    }
    checkSizes(std::span<const std::uint8_t>(), nonce, plain.size(), false);
    EVP_CIPHER_CTX* context = state_->context.get();
    // Null cipher and key arguments keep what the constructor set, so only the nonce changes. GCM
    // must not see the same nonce twice under one key, and nothing here remembers earlier ones:
    // the caller supplies a fresh nonce for each message.
    check(EVP_EncryptInit_ex(context, nullptr, nullptr, nullptr, nonce.data()), "nonce");
    int written = 0;
    // An empty message skips the update, as its data pointer may be null; the final step still
    // produces a valid tag for it.
    if (!plain.empty()) {
        check(EVP_EncryptUpdate(context, cipherOut, &written, plain.data(),
                                static_cast<int>(plain.size())),
              "update");
    }
    int finalWritten = 0;
    // GCM adds no padding, so this writes no further bytes, but the tag can be read only after it.
    check(EVP_EncryptFinal_ex(context, cipherOut + written, &finalWritten), "final");
    check(EVP_CIPHER_CTX_ctrl(context, EVP_CTRL_GCM_GET_TAG, kGcmTagLength, tagOut.data()), "tag");
}

void AesGcmContext::decrypt(std::span<const std::uint8_t> nonce,
                            std::span<const std::uint8_t> cipherText,
                            std::span<const std::uint8_t> tag, std::uint8_t* plainOut) {
    if (direction_ != Direction::decrypt) {
        throw std::logic_error("AES-GCM context made for encryption");
    }
    checkSizes(std::span<const std::uint8_t>(), nonce, cipherText.size(), false);
    // A tag of the wrong length counts as one that does not verify. The check also protects the
    // copy into the 16-byte array below.
    if (tag.size() != kGcmTagLength) {
        throw AuthenticationError();
    }
    EVP_CIPHER_CTX* context = state_->context.get();
    check(EVP_DecryptInit_ex(context, nullptr, nullptr, nullptr, nonce.data()), "nonce");
    int written = 0;
    if (!cipherText.empty()) {
        check(EVP_DecryptUpdate(context, plainOut, &written, cipherText.data(),
                                static_cast<int>(cipherText.size())),
              "update");
    }
    // OpenSSL reads the expected tag through a non-const pointer but does not change it.
    std::array<std::uint8_t, kGcmTagLength> expected{};
    std::copy(tag.begin(), tag.end(), expected.begin());
    // The expected tag has to be in place before the final step, which does the comparison.
    check(EVP_CIPHER_CTX_ctrl(context, EVP_CTRL_GCM_SET_TAG, kGcmTagLength, expected.data()),
          "tag");
    int finalWritten = 0;
    if (EVP_DecryptFinal_ex(context, plainOut + written, &finalWritten) != 1) {
        throw AuthenticationError();
    }
}

GcmSealed aesGcmEncrypt(std::span<const std::uint8_t> key, std::span<const std::uint8_t> nonce,
                        std::span<const std::uint8_t> plain) {
    checkSizes(key, nonce, plain.size());
    AesGcmContext context(key, AesGcmContext::Direction::encrypt);
    GcmSealed sealed;
    sealed.cipherText.resize(plain.size());
    context.encrypt(nonce, plain, sealed.cipherText.data(), sealed.tag);
    return sealed;
}

Bytes aesGcmDecrypt(std::span<const std::uint8_t> key, std::span<const std::uint8_t> nonce,
                    std::span<const std::uint8_t> cipherText, std::span<const std::uint8_t> tag) {
    checkSizes(key, nonce, cipherText.size());
    // Refused before a context or an output buffer is made. If the tag fails later, the exception
    // discards `plain`, so unverified bytes never reach the caller.
    if (tag.size() != kGcmTagLength) {
        throw AuthenticationError();
    }
    AesGcmContext context(key, AesGcmContext::Direction::decrypt);
    Bytes plain(cipherText.size());
    context.decrypt(nonce, cipherText, tag, plain.data());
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
        // High half first, and a digit for each half even when it is zero: 0x0A gives "0a", so 32
        // bytes make 64 digits.
        hex += kDigits[byte >> 4];
        hex += kDigits[byte & 0xF];
    }
    return hex;
}

}  // namespace kestrova::services
