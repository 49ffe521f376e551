// Hands the free pages of every malloc arena back to the system after a burst of short-lived
// allocations (start-up's reads, the body upgrade). glibc gives each thread that allocates an
// arena of its own and keeps what is freed there for later use, so after a burst spread over the
// worker threads tens of megabytes stay resident that nothing holds.
#pragma once

#include <chrono>
#include <cstdint>
#include <memory>
#include <utility>

namespace kestrova {

// Empties `value` and frees what it held. Assigning an empty string (or a struct of strings)
// does not: libstdc++ copies a short source into the buffer already there, so a note's 20 MB
// form "cleared" that way stays allocated as long as its holder.
template <typename T>
void freeValue(T& value) {
    T released = std::move(value);
    value = T{};
}

// Destroys what `held` holds on a thread of the shared worker pool, then trims there: a long
// note's blocks and caches took the main loop hundreds of milliseconds to free as its page went.
// Only for plain data that nothing on the main thread points into.
void freeOnWorker(std::shared_ptr<void> held);
template <typename T>
void freeOnWorker(T value) {
    freeOnWorker(std::static_pointer_cast<void>(std::make_shared<T>(std::move(value))));
}

// Hands the free pages of every malloc arena back to the system now, on the calling thread:
// every trim goes through here.
void trimHeap();

// Trims on a thread of the shared worker pool: walking the arenas takes a few milliseconds that
// the main loop need not wait for.
void releaseFreedMemory();

// The same once no further request came for `pause`: for writes that come again and again (a
// long note's save and checkpoint at each key). Trimmed after each of them, every next write took
// the same megabytes back from the system a page at a time, with a fault per page.
void releaseFreedMemoryOncePaused(std::chrono::milliseconds pause);
// For tests: how many trims releaseFreedMemoryOncePaused has run to the end.
std::int64_t pausedTrimsDone();

}  // namespace kestrova
