/*
 * Counts usable cores from the Linux affinity mask, else from the machine, where 0 means unknown
 * and becomes 1.
 */
#include "converter/cores.h"

#include <algorithm>
#ifdef __linux__
#include <sched.h>
#endif
#include <thread>

unsigned UsableCores()
{
#ifdef __linux__
    cpu_set_t set;
    if (sched_getaffinity(0, sizeof set, &set) == 0)
        return static_cast<unsigned>(std::max(1, CPU_COUNT(&set)));
#endif
    return std::max(1u, std::thread::hardware_concurrency());
}
