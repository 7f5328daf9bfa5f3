// The terminal look-up, run from arguments as the program gets them, writing
// to the given streams.
#pragma once

#include <cstdio>

// Exit status: 0 the word was found, 1 it was not (its neighbours are
// printed), 2 bad usage or a missing or damaged file.
int RunLookup(int argc, char** argv, std::FILE* out, std::FILE* err);
