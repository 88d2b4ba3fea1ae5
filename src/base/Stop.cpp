/*
 * Keeps the stop request in one process-wide atomic that a signal handler writes and any thread
 * reads, and blocks the stop signals for the calling thread while a StopSignalsBlocked lives.
 */
#include "base/Stop.h"

#include "base/Errors.h"

#include <atomic>
#include <pthread.h>

namespace venqor {

namespace {

// 0 means no stop; each request overwrites the signal held, so the latest one wins.
std::atomic<int> requested { 0 };
static_assert(std::atomic<int>::is_always_lock_free, "a signal handler may only touch a lock-free atomic");

} // namespace

void RequestStop(int signal) noexcept
{
    requested.store(signal, std::memory_order_relaxed);
}

int StopRequested() noexcept
{
    return requested.load(std::memory_order_relaxed);
}

void ThrowIfStopRequested()
{
    if (StopRequested() != 0)
        throw Interrupted();
}

StopSignalsBlocked::StopSignalsBlocked() noexcept
{
    sigset_t stops;
    sigemptyset(&stops);
    for (const int signal : StopSignals)
        sigaddset(&stops, signal);
    // saved_ receives the old mask, which the destructor puts back whole.
    pthread_sigmask(SIG_BLOCK, &stops, &saved_);
}

StopSignalsBlocked::~StopSignalsBlocked()
{
    pthread_sigmask(SIG_SETMASK, &saved_, nullptr);
}

} // namespace venqor
