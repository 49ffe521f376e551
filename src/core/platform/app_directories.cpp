#include "core/platform/app_directories.h"

#include <glib.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdint>
#include <cstdlib>
#include <mutex>
#include <string>
#include <utility>

#include "core/platform/file_system_error.h"

namespace kestrova {
namespace {

std::mutex& overridesMutex() {
    static std::mutex mutex;
    return mutex;
}

AppDirectoryOverrides& overrides() {
    static AppDirectoryOverrides value;
    return value;
}

std::optional<std::filesystem::path> overrideOf(
    std::optional<std::filesystem::path> AppDirectoryOverrides::*member) {
    std::lock_guard lock(overridesMutex());
    return overrides().*member;
}

// GLib caches HOME and the XDG variables on first use, so they are read here directly: tests
// and the shell may point them elsewhere after start.
std::filesystem::path homeDirectory() {
    const char* home = std::getenv("HOME");
    if (home != nullptr && home[0] == '/') {
        return home;
    }
    return g_get_home_dir();
}

std::filesystem::path userDataDirectory() {
    // The XDG rules ignore a relative path here.
    const char* dataHome = std::getenv("XDG_DATA_HOME");
    if (dataHome != nullptr && dataHome[0] == '/') {
        return dataHome;
    }
    return homeDirectory() / ".local" / "share";
}

// Creates `folder` and its missing parents; the last one gets `mode`.
void ensureFolder(const std::filesystem::path& folder, mode_t mode) {
    if (g_mkdir_with_parents(folder.c_str(), static_cast<int>(mode)) != 0) {
        throw FileSystemError(errno, folder, "create folder");
    }
}

}  // namespace

std::filesystem::path applicationSupportDirectory() {
    std::filesystem::path folder;
    if (auto overridden = overrideOf(&AppDirectoryOverrides::applicationSupport)) {
        folder = std::move(*overridden);
    } else {
        folder = userDataDirectory() / kApplicationId;
    }
    ensureFolder(folder, 0700);
    return folder;
}

std::filesystem::path documentsDirectory() {
    if (auto overridden = overrideOf(&AppDirectoryOverrides::documents)) {
        return *overridden;
    }
    const std::filesystem::path home = homeDirectory();
    // xdg-user-dirs points a disabled folder at the home folder itself; that is no documents
    // folder.
    const char* documents = g_get_user_special_dir(G_USER_DIRECTORY_DOCUMENTS);
    if (documents != nullptr && documents[0] == '/' && std::filesystem::path(documents) != home) {
        return documents;
    }
    return home / "Documents";
}

std::filesystem::path temporaryDirectory() {
    if (auto overridden = overrideOf(&AppDirectoryOverrides::temporary)) {
        return *overridden;
    }
    return g_get_tmp_dir();
}

ScopedAppDirectories::ScopedAppDirectories(AppDirectoryOverrides next) {
    std::lock_guard lock(overridesMutex());
    auto& current = overrides();
    previous_ = current;
    if (next.applicationSupport) {
        current.applicationSupport = std::move(next.applicationSupport);
    }
    if (next.documents) {
        current.documents = std::move(next.documents);
    }
    if (next.temporary) {
        current.temporary = std::move(next.temporary);
    }
}

ScopedAppDirectories::~ScopedAppDirectories() {
    std::lock_guard lock(overridesMutex());
    overrides() = std::move(previous_);
}

namespace {

// A stable name for one profile's folder inside a shared fallback (FNV-1a of its path).
std::string profileKey(const std::filesystem::path& applicationSupport) {
    std::uint64_t hash = 14695981039346656037ULL;
    for (const unsigned char c : applicationSupport.lexically_normal().string()) {
        hash = (hash ^ c) * 1099511628211ULL;
    }
    static constexpr char kDigits[] = "0123456789abcdef";
    std::string key(16, '0');
    for (int i = 15; i >= 0; --i, hash >>= 4) {
        key[static_cast<std::size_t>(i)] = kDigits[hash & 0xF];
    }
    return key;
}

}  // namespace

std::vector<std::filesystem::path> fallbackNoteCopyFolders(
    const std::filesystem::path& applicationSupport) {
    const std::string key = profileKey(applicationSupport);
    std::vector<std::filesystem::path> folders;
    if (const char* runtime = std::getenv("XDG_RUNTIME_DIR");
        runtime != nullptr && std::filesystem::path(runtime).is_absolute()) {
        folders.push_back(std::filesystem::path(runtime) / "kestrova-unsaved-notes" / key);
    }
    folders.push_back(temporaryDirectory() /
                      ("kestrova-unsaved-notes-" + std::to_string(::geteuid())) / key);
    return folders;
}

void removeNoteCopyFolders(const std::filesystem::path& applicationSupport) {
    if (applicationSupport.empty()) {
        return;
    }
    std::filesystem::remove_all(applicationSupport / "unsaved-notes");
    // The fallbacks lie where other users can write: only a real folder of the user's own (not
    // a link someone planted, at either level) is removed.
    const auto ownFolder = [](const std::filesystem::path& folder) {
        struct stat st {};
        return ::lstat(folder.c_str(), &st) == 0 && S_ISDIR(st.st_mode) && st.st_uid == ::geteuid();
    };
    for (const auto& folder : fallbackNoteCopyFolders(applicationSupport)) {
        if (ownFolder(folder.parent_path()) && ownFolder(folder)) {
            std::error_code ignored;
            std::filesystem::remove_all(folder, ignored);
        }
    }
}

}  // namespace kestrova
