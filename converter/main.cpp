// sendaki: with no arguments the converter window, otherwise the command line.
// The window is a program of its own beside this one, so that a conversion
// on the command line loads no user interface library.
#include <cerrno>
#include <cstring>
#include <iostream>
#include <string>
#include <unistd.h>

#include "platform/cleanup.h"
#include "converter/cli.h"
#include "platform/path.h"
#include "platform/program.h"

namespace {

#ifdef SENDAKI_WINDOW_PROGRAM
int RunWindowProgram(char** argv)
{
    const std::string self = platform::ExecutablePath();
    const std::string window = self.empty() ? std::string() : platform::JoinPath(platform::FolderOf(self), std::string(SENDAKI_WINDOW_PROGRAM));
    if (!window.empty()) {
        char* const args[] = {argv[0], nullptr};
        ::execv(window.c_str(), args);
    }
    const std::string reason = window.empty() ? "cannot find the program's folder" : window + ": " + std::strerror(errno);
    std::cerr << "sendaki: 변환 창을 열 수 없습니다. 명령줄 사용법: sendaki --help\n"
                 "sendaki: cannot open the converter window ("
              << reason << "). Command line: sendaki --help\n";
    return SENDAKI_EXIT_FAILED;
}
#endif

} // namespace

int main(int argc, char** argv)
{
#ifdef SENDAKI_WINDOW_PROGRAM
    if (argc < 2)
        return RunWindowProgram(argv);
    constexpr bool windowBuilt = true;
#else
    constexpr bool windowBuilt = false;
#endif
    // Ctrl+C part way leaves no temporary file beside the user's.
    platform::RemoveFilesOnSignals();
    return RunSendakiCommand(argc, argv, std::cout, std::cerr, windowBuilt);
}
