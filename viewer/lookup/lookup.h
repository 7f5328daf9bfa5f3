// The terminal look-up, run from arguments as the program gets them, reading
// words from in when none is given and writing to the given streams.
#pragma once

#include <cstdio>

// Exit status: 0 every word was found, 1 some word was not (its neighbours
// are printed), 2 bad usage, a settings file or a dictionary that cannot be
// read.
int RunLookup(int argc, char** argv, std::FILE* in, std::FILE* out, std::FILE* err);
