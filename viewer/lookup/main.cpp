/*
 * Passes the standard streams to RunLookup and returns its status.
 */
#include <cstdio>

#include "viewer/lookup/lookup.h"

int main(int argc, char** argv)
{
    return RunLookup(argc, argv, stdin, stdout, stderr);
}
