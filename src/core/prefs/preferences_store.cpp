#include "core/prefs/preferences_store.h"

#include <glib.h>

#include <cerrno>
#include <chrono>
#include <cmath>
#include <limits>
#include <nlohmann/json.hpp>
#include <stdexcept>
#include <utility>

#include "core/json/json_reader.h"
#include "core/log/debug_log.h"
#include "core/platform/app_directories.h"
#include "core/platform/atomic_file.h"
#include "core/platform/damaged_file.h"
#include "core/prefs/preferences_file_problem.h"
#include "core/prefs/preferences_save_failures.h"

namespace kestrova {
namespace {

using Json = nlohmann::json;

// Changes that arrive within this window after the first one go out in the same file write.
constexpr auto kCoalesceWindow = std::chrono::milliseconds(30);

void requireUtf8(std::string_view text, const char* what) {
    if (!text.empty() && !g_utf8_validate(text.data(), static_cast<gssize>(text.size()), nullptr)) {
        throw std::invalid_argument(std::string("Preference ") + what +
                                    " is not valid UTF-8 (or holds a NUL byte)");
    }
}

// Preferences are a few kilobytes; a file far past that is damage, not settings.
constexpr std::size_t kMaxFileBytes = std::size_t{16} << 20;

// Reads the file; one that is too large, deeper than the JSON reader's bound or not a JSON
// object is moved aside and reads as empty, so the app starts with its defaults.
Json loadValues(const std::filesystem::path& file) {
    std::optional<std::string> text;
    bool tooLarge = false;
    try {
        text = readFileIfExists(file, kMaxFileBytes);
        if (!text) {
            return Json::object();
        }
    } catch (const FileSystemError& error) {
        if (error.errorNumber() != EFBIG) {
            throw;  // unreadable: starting empty would overwrite the only copy
        }
        tooLarge = true;
    }
    if (!tooLarge) {
        if (text->find_first_not_of(" \t\r\n") == std::string::npos) {
            return Json::object();
        }
        std::optional<Json> parsed = tryReadJson<Json>(*text);
        if (parsed && parsed->is_object()) {
            return std::move(*parsed);
        }
    }
    const std::filesystem::path aside = moveDamagedFileAside(file);
    debugLog("Preferences file was unreadable; kept as " + aside.filename().string(), "PREFS");
    return Json::object();
}

}  // namespace

std::optional<std::string> preferencesFileProblem(const std::filesystem::path& file) {
    std::error_code error;
    if (!std::filesystem::is_directory(file, error)) {
        return std::nullopt;
    }
    return "Kestrova's settings file is a folder (" + file.string() +
           "), so your settings can't be read or saved. Move or rename that folder, then reopen "
           "Kestrova. Until then Kestrova uses its default settings.";
}

PreferencesStore::PreferencesStore(const std::filesystem::path& folder)
    : filePath_(folder / kFileName) {
    if (g_mkdir_with_parents(filePath_.parent_path().c_str(), 0700) != 0) {
        throw FileSystemError(errno, filePath_.parent_path(), "create folder");
    }
    if (const auto problem = preferencesFileProblem(filePath_)) {
        // Moving a folder aside could lose what the user keeps in it, and saving over it cannot
        // work: the store runs on the defaults, without a writer, and the app says why.
        debugLog("Preferences path is a folder; running on defaults", "PREFS");
        values_ = std::make_unique<Json>(Json::object());
        return;
    }
    values_ = std::make_unique<Json>(loadValues(filePath_));
    writer_ = std::jthread([this](const std::stop_token& stop) { writerLoop(stop); });
}

PreferencesStore::~PreferencesStore() {
    // The writer saves whatever is pending before it leaves.
    if (writer_.joinable()) {
        writer_.request_stop();
        writer_.join();
    }
}

const Json* PreferencesStore::find(std::string_view key) const {
    const auto it = values_->find(key);
    return it == values_->end() ? nullptr : &*it;
}

std::optional<bool> PreferencesStore::getBool(std::string_view key) const {
    std::lock_guard lock(mutex_);
    const Json* value = find(key);
    if (value == nullptr || !value->is_boolean()) {
        return std::nullopt;
    }
    return value->get<bool>();
}

std::optional<std::int64_t> PreferencesStore::getInt(std::string_view key) const {
    std::lock_guard lock(mutex_);
    const Json* value = find(key);
    if (value == nullptr) {
        return std::nullopt;
    }
    if (value->is_number_unsigned()) {
        // Only a hand-edited file holds a number past the signed range.
        const auto raw = value->get<std::uint64_t>();
        if (raw > static_cast<std::uint64_t>(std::numeric_limits<std::int64_t>::max())) {
            return std::nullopt;
        }
        return static_cast<std::int64_t>(raw);
    }
    if (!value->is_number_integer()) {
        return std::nullopt;
    }
    return value->get<std::int64_t>();
}

std::optional<double> PreferencesStore::getDouble(std::string_view key) const {
    std::lock_guard lock(mutex_);
    const Json* value = find(key);
    if (value == nullptr || !value->is_number()) {
        return std::nullopt;
    }
    return value->get<double>();
}

std::optional<std::string> PreferencesStore::getString(std::string_view key) const {
    std::lock_guard lock(mutex_);
    const Json* value = find(key);
    if (value == nullptr || !value->is_string()) {
        return std::nullopt;
    }
    return value->get<std::string>();
}

std::optional<std::vector<std::string>> PreferencesStore::getStringList(
    std::string_view key) const {
    std::lock_guard lock(mutex_);
    const Json* value = find(key);
    if (value == nullptr || !value->is_array()) {
        return std::nullopt;
    }
    std::vector<std::string> list;
    list.reserve(value->size());
    for (const Json& item : *value) {
        if (!item.is_string()) {
            return std::nullopt;
        }
        list.push_back(item.get<std::string>());
    }
    return list;
}

void PreferencesStore::setBool(std::string_view key, bool value) {
    put(key, Json(value));
}

void PreferencesStore::setInt(std::string_view key, std::int64_t value) {
    put(key, Json(value));
}

void PreferencesStore::setDouble(std::string_view key, double value) {
    // JSON has no NaN or infinity: the value would come back as null after a restart.
    if (!std::isfinite(value)) {
        throw std::invalid_argument("Preference value is not a finite number");
    }
    put(key, Json(value));
}

void PreferencesStore::setString(std::string_view key, std::string_view value) {
    requireUtf8(value, "value");
    put(key, Json(std::string(value)));
}

void PreferencesStore::setStringList(std::string_view key, const std::vector<std::string>& value) {
    for (const std::string& item : value) {
        requireUtf8(item, "value");
    }
    put(key, Json(value));
}

void PreferencesStore::put(std::string_view key, Json value) {
    requireUtf8(key, "key");
    std::lock_guard lock(mutex_);
    auto it = values_->find(key);
    if (it != values_->end()) {
        if (*it == value && it->type() == value.type()) {
            return;
        }
        *it = std::move(value);
    } else {
        (*values_)[std::string(key)] = std::move(value);
    }
    markChanged();
}

bool PreferencesStore::remove(std::string_view key) {
    std::lock_guard lock(mutex_);
    const auto it = values_->find(key);
    if (it == values_->end()) {
        return false;
    }
    values_->erase(it);
    markChanged();
    return true;
}

bool PreferencesStore::containsKey(std::string_view key) const {
    std::lock_guard lock(mutex_);
    return find(key) != nullptr;
}

std::vector<std::string> PreferencesStore::keys() const {
    std::lock_guard lock(mutex_);
    std::vector<std::string> names;
    names.reserve(values_->size());
    for (const auto& item : values_->items()) {
        names.push_back(item.key());
    }
    return names;
}

void PreferencesStore::clear() {
    std::lock_guard lock(mutex_);
    if (values_->empty()) {
        return;
    }
    *values_ = Json::object();
    markChanged();
}

void PreferencesStore::markChanged() {
    ++version_;
    changed_.notify_all();
}

void PreferencesStore::flush() {
    if (!writer_.joinable()) {
        return;  // memory only (see preferencesFileProblem)
    }
    std::unique_lock lock(mutex_);
    const std::uint64_t target = version_;
    if (savedVersion_ >= target) {
        return;
    }
    flushRequested_ = true;
    changed_.notify_all();
    saved_.wait(lock, [&] { return savedVersion_ >= target; });
}

void PreferencesStore::writerLoop(const std::stop_token& stop) {
    std::unique_lock lock(mutex_);
    for (;;) {
        changed_.wait(lock, stop, [&] { return version_ != savedVersion_; });
        if (version_ == savedVersion_) {
            return;  // stopping with nothing pending
        }
        if (!flushRequested_ && !stop.stop_requested()) {
            changed_.wait_for(lock, stop, kCoalesceWindow, [&] { return flushRequested_; });
        }
        flushRequested_ = false;
        const std::uint64_t target = version_;
        // A copy taken under the lock is written out without it, so readers on the main thread
        // never wait for the text to be made; compact, so its size follows the values.
        const Json snapshot = *values_;
        lock.unlock();
        try {
            writeFileAtomically(
                filePath_, snapshot.dump(-1, ' ', false, Json::error_handler_t::replace) + "\n");
        } catch (...) {
            // Preference writes are never awaited; the next change tries again, and the app's
            // handler tells the user.
            debugLog("Could not save preferences: ", "PREFS", std::current_exception());
            reportPreferencesSaveFailure(std::current_exception());
        }
        lock.lock();
        savedVersion_ = target;
        saved_.notify_all();
    }
}

std::shared_ptr<PreferencesStore> openPreferencesStore() {
    // Dynamically initialised, so it goes before the logging state it may use while saving.
    struct Slot {
        Slot() {}  // NOLINT: a user-provided constructor keeps this out of constant initialisation
        std::mutex mutex;
        std::shared_ptr<PreferencesStore> store;
    };
    static Slot slot;
    const std::filesystem::path folder = applicationSupportDirectory();
    std::lock_guard lock(slot.mutex);
    if (!slot.store || slot.store->filePath().parent_path() != folder) {
        slot.store.reset();  // saves the old folder's pending changes first
        slot.store = std::make_shared<PreferencesStore>(folder);
    }
    return slot.store;
}

}  // namespace kestrova
