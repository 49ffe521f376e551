// A full disk under the running app, without privileges or a loop device: the process's default
// SQLite VFS (the app's database opens through it, as through the real one) passes everything on
// and, while `diskFull` holds, fails every write with SQLITE_FULL, which is what SQLite answers on
// a disk without free space. Install it before the app starts.
#pragma once

#include <sqlite3.h>

#include <atomic>

namespace kestrova::journeys {

// Wraps the default VFS in two layers: a registered VFS whose xOpen sets up each file, and a
// method table that forwards each call on that file to the real one. The flag is read at every
// xWrite, so turning it on or off takes effect on files already open, from any thread. Truncates,
// syncs, locks and shared memory go on working while it holds.
inline std::atomic<bool> diskFull{false};

namespace full_disk_detail {

inline sqlite3_vfs* realVfs = nullptr;

// SQLite sees this as a plain sqlite3_file, so base must stay the first member for the casts to
// hold.
struct ShimFile {
    sqlite3_file base;
    sqlite3_file* real;
};

inline sqlite3_file* realOf(sqlite3_file* f) {
    return reinterpret_cast<ShimFile*>(f)->real;
}

// Version 3 tells SQLite that the shared-memory methods and xFetch and xUnfetch are present. The
// entries are positional and must keep the order of sqlite3_io_methods.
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

}  // namespace full_disk_detail

inline void installFullableDisk() {
    using namespace full_disk_detail;
    // Static because SQLite keeps the pointer it is given at registration.
    static sqlite3_vfs shim;
    // A second pass would find the shim as the default and make it forward to itself without end.
    if (realVfs != nullptr) {
        return;
    }
    sqlite3_initialize();
    realVfs = sqlite3_vfs_find(nullptr);
    // The copy keeps the real path limit and the methods not replaced below.
    shim = *realVfs;
    shim.zName = "journey-fullable-disk";
    // SQLite allocates this many bytes per file: the shim's part, then the real file's right
    // behind it. With a 16-byte ShimFile and a real size of 120, that is 136, and the real file
    // starts at byte 16.
    shim.szOsFile = static_cast<int>(sizeof(ShimFile)) + realVfs->szOsFile;
    shim.xOpen = [](sqlite3_vfs*, sqlite3_filename name, sqlite3_file* f, int flags, int* out) {
        auto* file = reinterpret_cast<ShimFile*>(f);
        file->real = reinterpret_cast<sqlite3_file*>(file + 1);
        const int rc = realVfs->xOpen(realVfs, name, file->real, flags, out);
        // SQLite calls xClose whenever pMethods is set, even after a failed open, so a null from
        // the real VFS is passed on as null.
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
    // The 1 makes it the default for connections opened from now on; earlier ones keep the real
    // VFS.
    sqlite3_vfs_register(&shim, 1);
}

}  // namespace kestrova::journeys
