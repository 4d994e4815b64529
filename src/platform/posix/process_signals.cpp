#include "platform/process_signals.hpp"

#include <signal.h>

#include <initializer_list>

namespace gridrace {

namespace {

volatile sig_atomic_t endRequested = 0;

void RequestEnd(int) { endRequested = 1; }

}  // namespace

void IgnoreFileSizeSignal() { ::signal(SIGXFSZ, SIG_IGN); }

void WatchEndSignals() {
    struct sigaction action {};
    action.sa_handler = RequestEnd;
    sigemptyset(&action.sa_mask);
    action.sa_flags = 0;  // no SA_RESTART: a wait for input ends with EINTR
    for (int sig : {SIGTERM, SIGINT, SIGHUP}) {
        // A signal ignored from the start (nohup, a background job) stays ignored.
        struct sigaction now {};
        if (::sigaction(sig, nullptr, &now) == 0 && now.sa_handler != SIG_IGN) {
            ::sigaction(sig, &action, nullptr);
        }
    }
}

bool EndRequested() { return endRequested != 0; }

}  // namespace gridrace
