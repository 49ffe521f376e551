#include "services/encryption/key_derivation_service.h"

#include <argon2.h>
#include <openssl/crypto.h>

#include <cstdlib>
#include <exception>
#include <new>
#include <stdexcept>
#include <utility>

#include "services/encryption/serial_worker.h"
#include "services/sync_wire/sync_exceptions.h"

namespace kestrova::services {

namespace {

// The block argon2_ctx asks for on this thread goes to this buffer while one is set (libargon2's
// allocation hooks take no user data). Set only around one call, on the calling thread.
thread_local Bytes* tScratch = nullptr;

int allocateBlock(std::uint8_t** memory, std::size_t bytes) {
    if (tScratch != nullptr && bytes <= kKeptDerivationBlockBytes) {
        // Called from C: an exception must not cross libargon2's frames.
        try {
            if (tScratch->size() < bytes) {
                tScratch->resize(bytes);
            }
            *memory = tScratch->data();
        } catch (const std::bad_alloc&) {
            *memory = nullptr;
        }
    } else {
        *memory = static_cast<std::uint8_t*>(std::malloc(bytes));
    }
    return *memory != nullptr ? ARGON2_OK : ARGON2_MEMORY_ALLOCATION_ERROR;
}

// libargon2 has wiped the block before it hands it back.
void releaseBlock(std::uint8_t* memory, std::size_t) {
    if (tScratch == nullptr || memory != tScratch->data()) {
        std::free(memory);
    }
}

}  // namespace

Bytes argon2id(std::span<const std::uint8_t> password, std::span<const std::uint8_t> salt,
               const Argon2Params& params, std::span<const std::uint8_t> secret,
               std::span<const std::uint8_t> associatedData, Bytes* keptBlock) {
    Bytes out(params.hashLength);
    // libargon2 takes non-const pointers for its inputs but only reads them.
    Bytes pwd(password.begin(), password.end());
    Bytes saltCopy(salt.begin(), salt.end());
    Bytes secretCopy(secret.begin(), secret.end());
    Bytes adCopy(associatedData.begin(), associatedData.end());
    argon2_context context{};
    context.out = out.data();
    context.outlen = static_cast<std::uint32_t>(out.size());
    context.pwd = pwd.data();
    context.pwdlen = static_cast<std::uint32_t>(pwd.size());
    context.salt = saltCopy.data();
    context.saltlen = static_cast<std::uint32_t>(saltCopy.size());
    context.secret = secretCopy.empty() ? nullptr : secretCopy.data();
    context.secretlen = static_cast<std::uint32_t>(secretCopy.size());
    context.ad = adCopy.empty() ? nullptr : adCopy.data();
    context.adlen = static_cast<std::uint32_t>(adCopy.size());
    context.t_cost = params.iterations;
    context.m_cost = params.memorySizeKiB;
    context.lanes = params.parallelism;
    context.threads = params.parallelism;
    context.version = ARGON2_VERSION_13;
    context.flags = ARGON2_DEFAULT_FLAGS;
    if (keptBlock != nullptr) {
        context.allocate_cbk = allocateBlock;
        context.free_cbk = releaseBlock;
    }
    Bytes* const outer = std::exchange(tScratch, keptBlock);
    const int status = argon2_ctx(&context, Argon2_id);
    tScratch = outer;
    // The password copy is secret material: wipe it before it goes back to the allocator.
    OPENSSL_cleanse(pwd.data(), pwd.size());
    if (status != ARGON2_OK) {
        throw std::runtime_error(argon2_error_message(status));
    }
    return out;
}

KeyDerivationService::KeyDerivationService()
    : worker_(std::make_unique<SerialWorker>("cloud_sync.argon2_derive_key")) {}

// Joins the worker after a derivation still under way; its caller then gets the result.
KeyDerivationService::~KeyDerivationService() = default;

Task<Bytes> KeyDerivationService::deriveKey(std::string password, Bytes salt, Argon2Params params) {
    if (password.empty()) {
        throw std::invalid_argument("Password cannot be empty");
    }
    if (salt.size() < 16) {
        throw std::invalid_argument("Salt must be at least 16 bytes");
    }
    try {
        // The worker is joined before the block goes (members in reverse order).
        auto job = [password = std::move(password), salt = std::move(salt), params,
                    block = &block_] {
            const auto* bytes = reinterpret_cast<const std::uint8_t*>(password.data());
            return argon2id({bytes, password.size()}, salt, params, {}, {}, block);
        };
        auto task = worker_->run(std::move(job));
        co_return co_await std::move(task);
    } catch (const std::exception& error) {
        throw cloud_sync::KeyDerivationException(
            std::string("Failed to derive key from password: ") + error.what());
    }
}

}  // namespace kestrova::services
