// Whether a limit of the address space (RLIMIT_AS, `ulimit -v`) bounds the
// programs a test starts. Under qemu-user it does not: the emulator ignores
// the limit a program sets, and one set from outside falls on the emulator's
// own buffers, so a test of running short of memory has nothing to show.
#pragma once

#include <sys/mman.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

inline bool AddressSpaceLimitHolds()
{
    constexpr rlim_t limit = rlim_t{64} << 20;
    const pid_t pid = ::fork();
    if (pid == 0) {
        const rlimit bound{limit, limit};
        if (::setrlimit(RLIMIT_AS, &bound) != 0)
            ::_exit(2);
        void* block = ::mmap(nullptr, 4 * limit, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
        ::_exit(block == MAP_FAILED ? 0 : 1);
    }
    int status = 0;
    return pid > 0 && ::waitpid(pid, &status, 0) == pid && WIFEXITED(status) && WEXITSTATUS(status) == 0;
}
