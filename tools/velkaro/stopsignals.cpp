#include "tools/velkaro/stopsignals.h"

#include <pthread.h>

#include <cstdio>
#include <ctime>

namespace velkaro::cli {

namespace {

// How often the waiter looks whether the batch is over, should its wake-up go astray.
constexpr long kPollNanoseconds = 100'000'000;

// Sent to the waiter alone when the batch is over, so that a short run does not wait out the
// poll. A real-time signal nothing else here uses; sent to the thread, it stays pending until
// the waiter takes it even when the waiter is not waiting yet.
int WakeSignal() {
    return SIGRTMIN + 1;
}

}  // namespace

StopSignals::StopSignals() {
    sigemptyset(&signals_);
    sigaddset(&signals_, SIGINT);
    sigaddset(&signals_, SIGTERM);
    sigaddset(&signals_, WakeSignal());
    pthread_sigmask(SIG_BLOCK, &signals_, &previousMask_);
    waiter_ = std::thread([this] { Wait(); });
}

StopSignals::~StopSignals() {
    finished_ = true;
    pthread_kill(waiter_.native_handle(), WakeSignal());
    waiter_.join();
    pthread_sigmask(SIG_SETMASK, &previousMask_, nullptr);
}

void StopSignals::Wait() {
    const timespec poll{0, kPollNanoseconds};
    while (!finished_) {
        const int received = sigtimedwait(&signals_, nullptr, &poll);
        if (received <= 0 || received == WakeSignal()) continue;
        if (!stopStarting_.exchange(true)) {
            signal_ = received;
            std::fputs(
                "\nvelkaro resize: stopping once the pictures in progress are done "
                "(signal again to cancel them)\n",
                stderr);
        } else if (!cancelRunning_.exchange(true)) {
            std::fputs("\nvelkaro resize: cancelling the pictures in progress\n", stderr);
        }
    }
}

}  // namespace velkaro::cli
