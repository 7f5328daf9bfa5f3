/*
 * Keeps a fixed table of paths that a signal handler unlinks before the signal's default action
 * ends the process. Callers claim a slot and give it back by its index. While the deferral count
 * is above zero the handler just records the signal, and the last DeferSignals to end acts on it.
 */
#include "platform/cleanup.h"

#include <atomic>
#include <csignal>
#include <cstring>
#include <unistd.h>

namespace platform {

namespace {

// Fixed slots, so that the handler needs no allocation and no lock: a slot
// is armed only once its path is whole.
constexpr int SLOTS = 32;
constexpr std::size_t PATH_BYTES = 4096;
enum SlotState : int { FREE, FILLING, ARMED };

struct Slot {
    std::atomic<int> state{FREE};
    char path[PATH_BYTES];
};
Slot g_slots[SLOTS];

std::atomic<int> g_deferred{0};
std::atomic<int> g_pendingSignal{0};
constexpr int SIGNALS[] = {SIGINT, SIGTERM, SIGHUP};

void RemoveArmed()
{
    for (Slot& slot : g_slots)
        if (slot.state.load() == ARMED)
            ::unlink(slot.path);
}

[[noreturn]] void EndBy(int sig)
{
    RemoveArmed();
    struct sigaction action {};
    action.sa_handler = SIG_DFL;
    sigemptyset(&action.sa_mask);
    ::sigaction(sig, &action, nullptr);
    // The signal is blocked while its own handler runs; still blocked, raise would leave it
    // pending and _exit would end the process instead.
    sigset_t set;
    sigemptyset(&set);
    sigaddset(&set, sig);
    ::pthread_sigmask(SIG_UNBLOCK, &set, nullptr);
    ::raise(sig);
    ::_exit(128 + sig); // not reached: the default action ends the process
}

void OnSignal(int sig)
{
    // Stored before the count is read: the other way round, a last deferral ending in between
    // would miss the signal.
    g_pendingSignal.store(sig);
    if (g_deferred.load() > 0)
        return;
    EndBy(sig);
}

} // namespace

void RemoveFilesOnSignals()
{
    for (const int sig : SIGNALS) {
        struct sigaction old {};
        if (::sigaction(sig, nullptr, &old) == 0 && old.sa_handler == SIG_IGN)
            continue;
        struct sigaction action {};
        action.sa_handler = OnSignal;
        sigemptyset(&action.sa_mask);
        for (const int other : SIGNALS)
            sigaddset(&action.sa_mask, other);
        action.sa_flags = SA_RESTART;
        ::sigaction(sig, &action, nullptr);
    }
}

int AddFileToRemoveOnSignal(const std::string& path)
{
    // The terminating zero needs a byte too: 4095 bytes fit, 4096 do not.
    if (path.empty() || path.size() >= PATH_BYTES)
        return -1;
    for (int i = 0; i < SLOTS; ++i) {
        // Set anew for each slot, since a failed exchange overwrites it with the state found.
        int expected = FREE;
        if (!g_slots[i].state.compare_exchange_strong(expected, FILLING))
            continue;
        std::memcpy(g_slots[i].path, path.c_str(), path.size() + 1);
        g_slots[i].state.store(ARMED);
        return i;
    }
    return -1;
}

void ForgetFileToRemoveOnSignal(int slot)
{
    if (slot >= 0 && slot < SLOTS)
        g_slots[slot].state.store(FREE);
}

DeferSignals::DeferSignals()
{
    g_deferred.fetch_add(1);
}

DeferSignals::~DeferSignals()
{
    // fetch_sub returns the count before: of two nested deferrals the inner gets 2 and leaves, the
    // outer gets 1 and acts.
    if (g_deferred.fetch_sub(1) == 1) {
        if (const int sig = g_pendingSignal.exchange(0))
            EndBy(sig);
    }
}

} // namespace platform
