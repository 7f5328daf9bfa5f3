// The converter's window: sendaki started without arguments.
#pragma once

// Creates the application, shows the window and runs it until it closes.
int RunSendakiWindow(int& argc, char** argv);
