#include "services/secure_storage/secure_storage_service.h"

#include <exception>

#include "services/sync_wire/sync_exceptions.h"

namespace kestrova::services {

using cloud_sync::SecureStorageException;

Task<std::optional<std::string>> SecureStorageService::read(std::string key) {
    try {
        auto pending = store_->read(key);
        co_return co_await std::move(pending);
    } catch (const std::exception& error) {
        throw SecureStorageException("Failed to read " + key + ": " + error.what());
    }
}

Task<void> SecureStorageService::writeWithDuplicateRecovery(std::string key, std::string value) {
    auto pending = writeWithDuplicateRetry(*store_, std::move(key), std::move(value));
    co_await std::move(pending);
}

Task<void> SecureStorageService::write(std::string key, std::string value) {
    try {
        auto pending = writeWithDuplicateRecovery(key, std::move(value));
        co_await std::move(pending);
    } catch (const std::exception& error) {
        throw SecureStorageException("Failed to write " + key + ": " + error.what());
    }
}

Task<void> SecureStorageService::remove(std::string key) {
    try {
        auto pending = store_->remove(key);
        co_await std::move(pending);
    } catch (const std::exception& error) {
        throw SecureStorageException("Failed to delete " + key + ": " + error.what());
    }
}

Task<bool> SecureStorageService::isCloudSyncEnabled() {
    try {
        auto pending = store_->read(kCloudSyncEnabledKey);
        const std::optional<std::string> value = co_await std::move(pending);
        co_return !value || *value == "true";
    } catch (const std::exception& error) {
        throw SecureStorageException(std::string("Failed to read cloud sync status: ") +
                                     error.what());
    }
}

Task<void> SecureStorageService::setCloudSyncEnabled(bool enabled) {
    try {
        auto pending = writeWithDuplicateRecovery(kCloudSyncEnabledKey, enabled ? "true" : "false");
        co_await std::move(pending);
    } catch (const std::exception& error) {
        throw SecureStorageException(std::string("Failed to write cloud sync status: ") +
                                     error.what());
    }
}

}  // namespace kestrova::services
