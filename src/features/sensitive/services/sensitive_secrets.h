// SensitiveSecrets: how the PIN store reaches the secret store (read, write, delete of text by
// key). KeychainSensitiveSecrets passes every call and every failure through SecureStorageService.
#pragma once

#include <memory>
#include <optional>
#include <string>

#include "core/async/task.h"
#include "services/secure_storage/secure_storage_service.h"

namespace kestrova::sensitive {

class SensitiveSecrets {
  public:
    virtual ~SensitiveSecrets() = default;
    virtual Task<std::optional<std::string>> read(std::string key) = 0;
    virtual Task<void> write(std::string key, std::string value) = 0;
    virtual Task<void> remove(std::string key) = 0;
};

class KeychainSensitiveSecrets final : public SensitiveSecrets {
  public:
    explicit KeychainSensitiveSecrets(std::shared_ptr<services::SecureStorageService> storage)
        : storage_(std::move(storage)) {}
    Task<std::optional<std::string>> read(std::string key) override {
        return storage_->read(std::move(key));
    }
    Task<void> write(std::string key, std::string value) override {
        return storage_->writeWithDuplicateRecovery(std::move(key), std::move(value));
    }
    Task<void> remove(std::string key) override { return storage_->remove(std::move(key)); }

  private:
    std::shared_ptr<services::SecureStorageService> storage_;
};

}  // namespace kestrova::sensitive
