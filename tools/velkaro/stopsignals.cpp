/*
 * Counts stop requests: the first raises stopStarting_ and records the signal, the second raises
 * cancelRunning_, and later ones change nothing.
 */
#include "tools/velkaro/stopsignals.h"

#include <cstdio>

namespace velkaro::cli {

StopSignals::StopSignals() : requests_([this](int signal) { OnRequest(signal); }) {}

void StopSignals::OnRequest(int signal) {
    // exchange tests and sets in one step, so two requests arriving together still take different
    // branches.
    if (!stopStarting_.exchange(true)) {
        signal_ = signal;
        std::fputs(
            "\nvelkaro resize: stopping once the pictures in progress are done "
            "(signal again to cancel them)\n",
            stderr);
    } else if (!cancelRunning_.exchange(true)) {
        std::fputs("\nvelkaro resize: cancelling the pictures in progress\n", stderr);
    }
}

}  // namespace velkaro::cli
