#include "platform/process_signals.hpp"

#include <signal.h>

namespace gridrace {

namespace {

volatile sig_atomic_t endRequested = 0;

// The run-time calls it on a thread of its own when Ctrl+C is pressed in the console, after
// putting the default back; the next Ctrl+C ends the process.
void RequestEnd(int) { endRequested = 1; }

}  // namespace

// Windows has no file-size signal: a write past a quota fails as a full disk does.
void IgnoreFileSizeSignal() {}

// Windows has no SIGTERM or SIGHUP; Ctrl+C in the console is SIGINT.
void WatchEndSignals() { ::signal(SIGINT, RequestEnd); }

bool EndRequested() { return endRequested != 0; }

}  // namespace gridrace
