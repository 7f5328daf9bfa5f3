// What the entry list asks of the headword sort.
#pragma once

// With this many cores or more the sort works out the order prefixes on its
// threads, so as not to slow the scan; with fewer the scan has no core to
// spare it and the list works them out as it adds, while the key is at hand.
bool SortSetsPrefixes();
