// Files that must not outlive an interrupted program: a termination signal
// (SIGINT, SIGTERM, SIGHUP) removes them, then ends the program by that
// signal, as if no handler were there (the shell shows 130, 143, 129).
#pragma once

#include <string>

namespace platform {

// Installs the handlers; harmless to call again. Signals the program
// ignores (a run under nohup) stay ignored.
void RemoveFilesOnSignals();

// A file to remove if a signal ends the program: its slot, or -1 when all
// slots are taken (the file then merely stays behind).
int AddFileToRemoveOnSignal(const std::string& path);
void ForgetFileToRemoveOnSignal(int slot);

// While one lives, a termination signal waits: for steps that must not be
// cut in half (two renames that stand or fall together). When the last one
// ends, a signal that came meanwhile takes effect.
class DeferSignals {
public:
    DeferSignals();
    ~DeferSignals();
    DeferSignals(const DeferSignals&) = delete;
    DeferSignals& operator=(const DeferSignals&) = delete;
};

} // namespace platform
