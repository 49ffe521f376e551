// How many processors this process may run on: the affinity mask, not the machine's count, so a
// program pinned to two cores (taskset, a container's CPU set) sizes its busy worker threads for
// two. Spinning more threads than that makes them wait on each other's time slices.
#pragma once

namespace kestrova {

int usableProcessorCount();

}  // namespace kestrova
