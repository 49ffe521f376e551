// KeyDerivationService: Argon2id (RFC 9106) on a worker thread of its own, long-lived, so that a
// derivation that repeats (every PIN check) pays no thread start. The sync key uses t = 3,
// m = 64 MiB, p = 4 and 32 bytes of output; the PIN store passes its own parameters.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
#include <span>
#include <string>

#include "core/async/task.h"
#include "services/encryption/aes_gcm.h"

namespace kestrova::services {

struct Argon2Params {
    std::uint32_t iterations = 3;
    std::uint32_t memorySizeKiB = 65536;
    std::uint32_t parallelism = 4;
    std::uint32_t hashLength = 32;
};

// Blocks up to this size are kept between derivations (the PIN's 1 MiB); the sync key's 64 MiB
// is allocated for each derivation and given back.
inline constexpr std::size_t kKeptDerivationBlockBytes = 4 * 1024 * 1024;

// Raw Argon2id, version 0x13, on the calling thread. `secret` and `associatedData` are empty
// for every key the app derives; they exist so the reference vectors can be checked. With
// `keptBlock`, a memory block of at most kKeptDerivationBlockBytes is taken from it (grown when
// short) instead of being allocated: a derivation that repeats then meets its memory resident
// and warm, without the allocation and first-touch page faults. libargon2 wipes the block after
// each use.
Bytes argon2id(std::span<const std::uint8_t> password, std::span<const std::uint8_t> salt,
               const Argon2Params& params, std::span<const std::uint8_t> secret = {},
               std::span<const std::uint8_t> associatedData = {}, Bytes* keptBlock = nullptr);

class SerialWorker;

class KeyDerivationService {
  public:
    KeyDerivationService();
    virtual ~KeyDerivationService();
    KeyDerivationService(const KeyDerivationService&) = delete;
    KeyDerivationService& operator=(const KeyDerivationService&) = delete;

    // Throws std::invalid_argument "Password cannot be empty" / "Salt must be at least 16 bytes"
    // before any work; any failure of the derivation becomes KeyDerivationException.
    virtual Task<Bytes> deriveKey(std::string password, Bytes salt, Argon2Params params = {});

  private:
    Bytes block_;  // the kept memory block, touched only on the worker
    std::unique_ptr<SerialWorker> worker_;
};

}  // namespace kestrova::services
