// SecretStore: text values under text keys in the platform secret store, kept across restarts.
// The app's secrets (encryption password, salt and derived key, the PIN records, the backend
// session) and the cloud-sync switch live here. Failures are SecretStoreError, which keeps the
// platform's code, message and details so that a duplicate item can be told apart.
#pragma once

#include <map>
#include <mutex>
#include <optional>
#include <stdexcept>
#include <string>

#include "core/async/task.h"

namespace kestrova::services {

class SecretStoreError : public std::runtime_error {
  public:
    SecretStoreError(std::string code, std::string message, std::string details = {},
                     std::optional<int> detailsCode = std::nullopt)
        : std::runtime_error(message),
          code_(std::move(code)),
          details_(std::move(details)),
          detailsCode_(detailsCode) {}
    const std::string& code() const noexcept { return code_; }
    const std::string& details() const noexcept { return details_; }
    const std::optional<int>& detailsCode() const noexcept { return detailsCode_; }

  private:
    std::string code_;
    std::string details_;
    std::optional<int> detailsCode_;
};

// True for an error that says the item exists already: details -25299, or code, message and
// details (joined by blanks, lower-cased) holding "-25299", "already exists" or "duplicate".
bool isDuplicateItemError(const SecretStoreError& error);

class SecretStore {
  public:
    virtual ~SecretStore() = default;
    // nullopt when the key is absent.
    virtual Task<std::optional<std::string>> read(std::string key) = 0;
    // Replaces an older value.
    virtual Task<void> write(std::string key, std::string value) = 0;
    virtual Task<void> remove(std::string key) = 0;
    // Deletes every entry the app holds (sign-out). A store that cannot list its entries
    // fails.
    virtual Task<void> removeAll();
};

// Writes; on a duplicate-item error writes the same key and value once more. Any other error,
// or a failure of the repeat, propagates.
Task<void> writeWithDuplicateRetry(SecretStore& store, std::string key, std::string value);

// An in-process store for tests and for runs without a keyring. failNext* make the next call(s)
// fail with the given error, so callers' error paths can be exercised.
class MemorySecretStore final : public SecretStore {
  public:
    Task<std::optional<std::string>> read(std::string key) override;
    Task<void> write(std::string key, std::string value) override;
    Task<void> remove(std::string key) override;
    Task<void> removeAll() override;

    void failNextWrites(int count, SecretStoreError error);
    void failNextReads(int count, SecretStoreError error);
    int writeCount() const;
    std::optional<std::string> peek(const std::string& key) const;

  private:
    mutable std::mutex mutex_;
    std::map<std::string, std::string> values_;
    int failingWrites_ = 0;
    int failingReads_ = 0;
    std::optional<SecretStoreError> writeError_;
    std::optional<SecretStoreError> readError_;
    int writes_ = 0;
};

}  // namespace kestrova::services
