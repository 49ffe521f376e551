// The connection's memory map around bulk reads. A page read through the map stays resident for
// as long as the map lives, so one pass over every note's body would keep the whole file in the
// process's memory. Turning the map off drops what earlier reads left mapped. The sync upload
// reads with the map paused; the body scans of start-up read through it and let its pages go
// when they end (`MappedPagesRelease`).
#pragma once

#include <cstdint>
#include <string>

#include <sqlite3.h>

#include "db/query/errors.h"
#include "db/query/session.h"

namespace kestrova::db {

// Turns the map off and gives the size it had (0 for a database in memory, which has none).
inline std::int64_t pauseMemoryMap(Session& session) {
    std::int64_t size = 0;
    try {
        size = session.pragmaInteger("mmap_size");
    } catch (const RowCountError&) {
        return 0;  // a database in memory has no map
    }
    if (size > 0) {
        session.execute("PRAGMA mmap_size=0;");
    }
    return size;
}

// Gives the map back `size` (nothing to do for 0) and frees the unused page cache.
inline void resumeMemoryMap(Session& session, std::int64_t size) {
    if (size <= 0) {
        return;
    }
    session.execute("PRAGMA mmap_size=" + std::to_string(size) + ";");
    // The read's pages came through the page cache; later reads go through the map again.
    sqlite3_db_release_memory(session.handle());
}

// One bulk read on the worker: it reads through the map as any other, and the pages it mapped are
// let go as the scope ends (the map is turned off and given its size back). Through the map the
// read fills no page cache, so nothing of it stays behind.
class MappedPagesRelease {
  public:
    explicit MappedPagesRelease(Session& session) : session_(session) {}
    ~MappedPagesRelease() {
        try {
            resumeMemoryMap(session_, pauseMemoryMap(session_));
        } catch (...) {
            // A connection that is closing: nothing stays mapped once it is closed.
        }
    }
    MappedPagesRelease(const MappedPagesRelease&) = delete;
    MappedPagesRelease& operator=(const MappedPagesRelease&) = delete;

  private:
    Session& session_;
};

}  // namespace kestrova::db
