// A full disk under the running app, without privileges or a loop device: a SQLite VFS of the
// test's own, registered as the process's default before the app opens its database, passes
// everything on to the real one and, while `diskFull` holds, fails every write with SQLITE_FULL,
// which is what SQLite answers on a disk without free space. `refuseNoteCopies` makes the
// profile's folder for unsaved copies refuse them too, as the same full disk would.
#pragma once

#include <glib.h>
#include <sqlite3.h>

#include <atomic>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <stdexcept>
#include <string>
#include <vector>

namespace kestrova::journeys {

// The default VFS of this process (the app's database opens through it), passing everything to
// the real one; while `diskFull` holds, every write fails as on a disk without free space.
inline std::atomic<bool> diskFull{false};
inline sqlite3_vfs* realVfs = nullptr;

struct ShimFile {
    sqlite3_file base;
    sqlite3_file* real;
};

inline sqlite3_file* realOf(sqlite3_file* f) {
    return reinterpret_cast<ShimFile*>(f)->real;
}

inline const sqlite3_io_methods kShimMethods = {
    3,
    [](sqlite3_file* f) { return realOf(f)->pMethods->xClose(realOf(f)); },
    [](sqlite3_file* f, void* b, int n, sqlite3_int64 o) {
        return realOf(f)->pMethods->xRead(realOf(f), b, n, o);
    },
    [](sqlite3_file* f, const void* b, int n, sqlite3_int64 o) {
        return diskFull ? SQLITE_FULL : realOf(f)->pMethods->xWrite(realOf(f), b, n, o);
    },
    [](sqlite3_file* f, sqlite3_int64 size) {
        return realOf(f)->pMethods->xTruncate(realOf(f), size);
    },
    [](sqlite3_file* f, int flags) { return realOf(f)->pMethods->xSync(realOf(f), flags); },
    [](sqlite3_file* f, sqlite3_int64* size) {
        return realOf(f)->pMethods->xFileSize(realOf(f), size);
    },
    [](sqlite3_file* f, int lock) { return realOf(f)->pMethods->xLock(realOf(f), lock); },
    [](sqlite3_file* f, int lock) { return realOf(f)->pMethods->xUnlock(realOf(f), lock); },
    [](sqlite3_file* f, int* out) {
        return realOf(f)->pMethods->xCheckReservedLock(realOf(f), out);
    },
    [](sqlite3_file* f, int op, void* arg) {
        return realOf(f)->pMethods->xFileControl(realOf(f), op, arg);
    },
    [](sqlite3_file* f) { return realOf(f)->pMethods->xSectorSize(realOf(f)); },
    [](sqlite3_file* f) { return realOf(f)->pMethods->xDeviceCharacteristics(realOf(f)); },
    [](sqlite3_file* f, int page, int size, int extend, void volatile** out) {
        return realOf(f)->pMethods->xShmMap(realOf(f), page, size, extend, out);
    },
    [](sqlite3_file* f, int offset, int n, int flags) {
        return realOf(f)->pMethods->xShmLock(realOf(f), offset, n, flags);
    },
    [](sqlite3_file* f) { realOf(f)->pMethods->xShmBarrier(realOf(f)); },
    [](sqlite3_file* f, int deleteFlag) {
        return realOf(f)->pMethods->xShmUnmap(realOf(f), deleteFlag);
    },
    [](sqlite3_file* f, sqlite3_int64 o, int n, void** out) {
        return realOf(f)->pMethods->xFetch(realOf(f), o, n, out);
    },
    [](sqlite3_file* f, sqlite3_int64 o, void* p) {
        return realOf(f)->pMethods->xUnfetch(realOf(f), o, p);
    },
};

// Before the application starts (its connection opens through the process's default VFS).
inline void installFullableDisk() {
    static sqlite3_vfs shim;
    if (realVfs != nullptr) {
        return;
    }
    sqlite3_initialize();
    realVfs = sqlite3_vfs_find(nullptr);
    shim = *realVfs;
    shim.zName = "journey-fullable-disk";
    shim.szOsFile = static_cast<int>(sizeof(ShimFile)) + realVfs->szOsFile;
    shim.xOpen = [](sqlite3_vfs*, sqlite3_filename name, sqlite3_file* f, int flags, int* out) {
        auto* file = reinterpret_cast<ShimFile*>(f);
        file->real = reinterpret_cast<sqlite3_file*>(file + 1);
        const int rc = realVfs->xOpen(realVfs, name, file->real, flags, out);
        file->base.pMethods = file->real->pMethods != nullptr ? &kShimMethods : nullptr;
        return rc;
    };
    shim.xDelete = [](sqlite3_vfs*, const char* name, int sync) {
        return realVfs->xDelete(realVfs, name, sync);
    };
    shim.xAccess = [](sqlite3_vfs*, const char* name, int flags, int* out) {
        return realVfs->xAccess(realVfs, name, flags, out);
    };
    shim.xFullPathname = [](sqlite3_vfs*, const char* name, int n, char* out) {
        return realVfs->xFullPathname(realVfs, name, n, out);
    };
    sqlite3_vfs_register(&shim, 1);
}

// A plain file where the profile's "unsaved-notes" folder goes: no copy can be written there.
inline void refuseNoteCopies(const std::filesystem::path& profile) {
    const std::filesystem::path support = profile / "data" / "app.kestrova";
    std::filesystem::create_directories(support);
    std::filesystem::remove_all(support / "unsaved-notes");
    std::ofstream(support / "unsaved-notes") << "the full disk";
}

// Room again: the folder can be made.
inline void acceptNoteCopies(const std::filesystem::path& profile) {
    std::filesystem::remove(profile / "data" / "app.kestrova" / "unsaved-notes");
}

// A profile for a journey across a quit on the full disk (see runFirstStart), removed at the end,
// with the session's runtime folder (where the copies go when the profile's folder refuses them)
// inside it, the same for both starts.
struct ProfileAcrossStarts {
    ProfileAcrossStarts() {
        char pattern[] = "/tmp/kestrova-journey-XXXXXX";
        if (g_mkdtemp(pattern) == nullptr) {
            throw std::runtime_error("no temporary profile folder");
        }
        profile = pattern;
        const std::filesystem::path runtime = profile / "run";
        std::filesystem::create_directories(runtime);
        std::filesystem::permissions(runtime, std::filesystem::perms::owner_all);
        g_setenv("XDG_RUNTIME_DIR", runtime.c_str(), TRUE);
    }
    ~ProfileAcrossStarts() {
        std::error_code ignored;
        std::filesystem::remove_all(profile, ignored);
    }
    ProfileAcrossStarts(const ProfileAcrossStarts&) = delete;
    ProfileAcrossStarts& operator=(const ProfileAcrossStarts&) = delete;

    std::filesystem::path profile;
};

// The copies kept for notes that were never made, in the session's runtime folder.
inline std::vector<std::filesystem::path> newNoteCopies() {
    std::vector<std::filesystem::path> found;
    const char* runtime = g_getenv("XDG_RUNTIME_DIR");
    std::error_code error;
    for (std::filesystem::recursive_directory_iterator
             it(std::filesystem::path(runtime != nullptr ? runtime : "") / "kestrova-unsaved-notes",
                error),
         end;
         !error && it != end; it.increment(error)) {
        if (it->path().filename().string().starts_with("new-note-")) {
            found.push_back(it->path());
        }
    }
    return found;
}

inline std::string fileText(const std::filesystem::path& path) {
    std::ifstream in(path);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

}  // namespace kestrova::journeys
