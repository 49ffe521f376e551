/*
 * Counts the processors in the calling thread's affinity mask, or else those online, and never
 * returns less than 1.
 */
#include "core/platform/processor_count.h"

#include <sched.h>
#include <unistd.h>

namespace kestrova {

int usableProcessorCount() {
    cpu_set_t set;
    CPU_ZERO(&set);
    if (sched_getaffinity(0, sizeof(set), &set) == 0) {
        const int allowed = CPU_COUNT(&set);
        if (allowed > 0) {
            return allowed;
        }
    }
    // Reached, for example, when the kernel's mask is larger than cpu_set_t and the call fails
    // with EINVAL.
    const long online = sysconf(_SC_NPROCESSORS_ONLN);
    return online > 0 ? static_cast<int>(online) : 1;
}

}  // namespace kestrova
