#include "core/platform/memory_release.h"

#include <malloc.h>

#include "core/async/worker_pool.h"

namespace kestrova {

void releaseFreedMemory() {
    WorkerPool::shared().post([] { malloc_trim(0); });
}

}  // namespace kestrova
