// The key-value preferences store: small typed settings under versioned keys, kept in one JSON
// file ("preferences.json") in the application-support folder.
//
// The file is read once, synchronously, when the store is opened: it is a few kilobytes and is
// opened once at start-up, before the first frame. After that every read is served from memory.
// A write changes memory at once and is saved in the background (bursts are coalesced into one
// atomic file write); callers never wait for it, and a failed save is only written to the debug
// log. flush() waits for the saves that are due, for tests and for quitting.
//
// Value kinds: bool, 64-bit int, double, UTF-8 string, list of UTF-8 strings. A typed getter
// reads a value of another kind as absent, with one widening: getDouble also reads an int
// (every stored int is a number to a caller that wants a double); getInt never reads a double.
// Unknown kinds found in the file (null, objects, mixed lists) are kept as they are, read as
// absent, and count for containsKey and keys.
//
// All members are thread-safe.
#pragma once

#include <condition_variable>
#include <cstdint>
#include <filesystem>
#include <memory>
#include <mutex>
#include <nlohmann/json_fwd.hpp>
#include <optional>
#include <stop_token>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

namespace kestrova {

class PreferencesStore {
  public:
    static constexpr const char* kFileName = "preferences.json";

    // Opens the store kept in `folder` (created when missing). A file that is not a JSON object
    // is moved aside as "preferences.json.corrupt-<UTC time>" and the store starts empty.
    // Throws FileSystemError when the folder cannot be created or the file cannot be read (an
    // unreadable file is never overwritten).
    explicit PreferencesStore(const std::filesystem::path& folder);
    // Saves what is still pending, then stops the writer.
    ~PreferencesStore();
    PreferencesStore(const PreferencesStore&) = delete;
    PreferencesStore& operator=(const PreferencesStore&) = delete;

    std::optional<bool> getBool(std::string_view key) const;
    std::optional<std::int64_t> getInt(std::string_view key) const;
    std::optional<double> getDouble(std::string_view key) const;
    std::optional<std::string> getString(std::string_view key) const;
    std::optional<std::vector<std::string>> getStringList(std::string_view key) const;

    // Keys and texts must be valid UTF-8 and doubles finite; otherwise std::invalid_argument is
    // thrown and nothing changes.
    void setBool(std::string_view key, bool value);
    void setInt(std::string_view key, std::int64_t value);
    void setDouble(std::string_view key, double value);
    void setString(std::string_view key, std::string_view value);
    void setStringList(std::string_view key, const std::vector<std::string>& value);

    // Returns whether the key was there.
    bool remove(std::string_view key);
    bool containsKey(std::string_view key) const;
    std::vector<std::string> keys() const;  // sorted
    void clear();

    // Blocks until every change made before the call has been saved (or its save has failed).
    void flush();

    const std::filesystem::path& filePath() const noexcept { return filePath_; }

  private:
    void put(std::string_view key, nlohmann::json value);
    void markChanged();  // with mutex_ held
    void writerLoop(const std::stop_token& stop);
    const nlohmann::json* find(std::string_view key) const;  // with mutex_ held

    std::filesystem::path filePath_;
    mutable std::mutex mutex_;
    std::condition_variable_any changed_;
    std::condition_variable saved_;
    std::unique_ptr<nlohmann::json> values_;  // always an object
    std::uint64_t version_ = 0;               // bumped by every change
    std::uint64_t savedVersion_ = 0;          // last version whose save was attempted
    bool flushRequested_ = false;
    std::jthread writer_;  // last member: it starts after, and stops before, the state above
};

// The process's store in the current application-support folder, opened on first use. When that
// folder changes (tests redirect it), the next call opens the store of the new folder. Throws
// FileSystemError when the folder cannot be made or the file cannot be read; callers then go on
// with their defaults.
std::shared_ptr<PreferencesStore> openPreferencesStore();

}  // namespace kestrova
