// The application object of the tests and benchmarks, in a file of its own
// so that the program, which makes its own in main, does not link it.
#include "sendalo.h"

CSendaloApp theApp;
