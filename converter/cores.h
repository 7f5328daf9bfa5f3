// How many threads the converter's work may spread over.
#pragma once

// The cores this process may run on: its affinity mask (`taskset -c 0,1`
// gives 2), else the machine's cores; at least 1.
unsigned UsableCores();
