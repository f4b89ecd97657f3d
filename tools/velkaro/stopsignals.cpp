#include "tools/velkaro/stopsignals.h"

#include <pthread.h>

#include <cstdio>
#include <ctime>

namespace velkaro::cli {

namespace {

// How often the waiter looks whether the batch is over.
constexpr long kPollNanoseconds = 100'000'000;

}  // namespace

StopSignals::StopSignals() {
    sigemptyset(&signals_);
    sigaddset(&signals_, SIGINT);
    sigaddset(&signals_, SIGTERM);
    pthread_sigmask(SIG_BLOCK, &signals_, &previousMask_);
    waiter_ = std::thread([this] { Wait(); });
}

StopSignals::~StopSignals() {
    finished_ = true;
    waiter_.join();
    pthread_sigmask(SIG_SETMASK, &previousMask_, nullptr);
}

void StopSignals::Wait() {
    const timespec poll{0, kPollNanoseconds};
    while (!finished_) {
        const int received = sigtimedwait(&signals_, nullptr, &poll);
        if (received <= 0) continue;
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
