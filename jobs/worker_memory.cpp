#include "jobs/worker_memory.h"

#include <cstdlib> // defines __GLIBC__ under glibc

#if defined(__GLIBC__)
#include <malloc.h>
#endif

namespace {

constexpr int mappedFrom = 4 * 1024 * 1024;
constexpr int keptFree = 2 * mappedFrom;

} // namespace

void keepWorkerMemory()
{
#if defined(__GLIBC__)
    // Fixed thresholds end glibc's own adjustment, which raises the first
    // one only once a mapped block of that size has been freed, and
    // meanwhile maps, faults in and unmaps every block in between.
    static const bool set = mallopt(M_MMAP_THRESHOLD, mappedFrom) && mallopt(M_TRIM_THRESHOLD, keptFree);
    (void)set;
#endif
}
