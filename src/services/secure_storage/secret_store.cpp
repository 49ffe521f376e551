/*
 * Holds the store-independent parts of secret storage: recognising a duplicate-item error,
 * retrying a write once after it, and an in-memory store that can be told to fail. The memory
 * store guards all its state with one mutex, and its bodies never await while holding it.
 */
#include "services/secure_storage/secret_store.h"

namespace kestrova::services {
namespace {

// Changes only the letters A to Z, independent of the locale, so the bytes of UTF-8 text stay
// intact.
std::string lowerAscii(std::string text) {
    for (char& c : text) {
        if (c >= 'A' && c <= 'Z') {
            c = static_cast<char>(c - 'A' + 'a');
        }
    }
    return text;
}

}  // namespace

// Looks at the numeric details code first, then searches the texts, ignoring case: a message "Item
// Already Exists" matches without any number. The spaces between the parts keep a code ending in
// "-252" and a message starting with "99" from forming the number.
bool isDuplicateItemError(const SecretStoreError& error) {
    if (error.detailsCode() == -25299) {
        return true;
    }
    const std::string joined =
        lowerAscii(error.code() + " " + std::string(error.what()) + " " + error.details());
    return joined.find("-25299") != std::string::npos ||
           joined.find("already exists") != std::string::npos ||
           joined.find("duplicate") != std::string::npos;
}

// Retries once, and only for a duplicate; any other error, or a second failure, reaches the
// caller. The store is held by reference and must outlive the task.
Task<void> writeWithDuplicateRetry(SecretStore& store, std::string key, std::string value) {
    bool duplicate = false;
    try {
        auto first = store.write(key, value);
        co_await std::move(first);
        co_return;
    } catch (const SecretStoreError& error) {
        if (!isDuplicateItemError(error)) {
            throw;
        }
        // Only noted here, because C++ does not allow co_await inside a catch handler.
        duplicate = true;
    }
    if (duplicate) {
        auto again = store.write(std::move(key), std::move(value));
        co_await std::move(again);
    }
}

Task<std::optional<std::string>> MemorySecretStore::read(std::string key) {
    std::lock_guard lock(mutex_);
    if (failingReads_ > 0) {
        --failingReads_;
        // failNextReads() sets count and error together, so a positive count has an error to
        // throw.
        throw *readError_;
    }
    const auto it = values_.find(key);
    co_return it == values_.end() ? std::nullopt : std::optional<std::string>(it->second);
}

Task<void> MemorySecretStore::write(std::string key, std::string value) {
    std::lock_guard lock(mutex_);
    // Counts failed attempts too: a duplicate failure followed by a successful retry gives 2.
    ++writes_;
    if (failingWrites_ > 0) {
        --failingWrites_;
        throw *writeError_;
    }
    values_[std::move(key)] = std::move(value);
    co_return;
}

Task<void> MemorySecretStore::remove(std::string key) {
    std::lock_guard lock(mutex_);
    values_.erase(key);
    co_return;
}

// The co_return is never reached, but it makes this function a coroutine, so the throw belongs to
// its body.
Task<void> SecretStore::removeAll() {
    throw SecretStoreError("unsupported", "This secret store cannot delete all of its entries");
    co_return;
}

Task<void> MemorySecretStore::removeAll() {
    std::lock_guard lock(mutex_);
    values_.clear();
    co_return;
}

// Replaces whatever count was left from an earlier call; zero ends the failures.
void MemorySecretStore::failNextWrites(int count, SecretStoreError error) {
    std::lock_guard lock(mutex_);
    failingWrites_ = count;
    writeError_ = std::move(error);
}

void MemorySecretStore::failNextReads(int count, SecretStoreError error) {
    std::lock_guard lock(mutex_);
    failingReads_ = count;
    readError_ = std::move(error);
}

int MemorySecretStore::writeCount() const {
    std::lock_guard lock(mutex_);
    return writes_;
}

// Reads past the planned failures and does not use one up.
std::optional<std::string> MemorySecretStore::peek(const std::string& key) const {
    std::lock_guard lock(mutex_);
    const auto it = values_.find(key);
    return it == values_.end() ? std::nullopt : std::optional<std::string>(it->second);
}

}  // namespace kestrova::services
