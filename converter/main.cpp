// sendaki: with no arguments the converter window, otherwise the command line.
#include <iostream>

#include "cli.h"

#ifdef SENDAKI_HAS_WINDOW
#include "window/window_main.h"
#endif

int main(int argc, char** argv)
{
#ifdef SENDAKI_HAS_WINDOW
    if (argc < 2)
        return RunSendakiWindow(argc, argv);
    constexpr bool windowBuilt = true;
#else
    constexpr bool windowBuilt = false;
#endif
    return RunSendakiCommand(argc, argv, std::cout, std::cerr, windowBuilt);
}
