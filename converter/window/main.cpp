// sendaki-window: the converter's window, which sendaki starts when it is
// given no arguments.
#include "converter/window/window_main.h"

int main(int argc, char** argv)
{
    return RunSendakiWindow(argc, argv);
}
