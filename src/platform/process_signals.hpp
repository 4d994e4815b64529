// What the process does with the signals that would end it, where POSIX systems and Windows
// differ.
#pragma once

namespace gridrace {

// A write past the file-size limit then fails with EFBIG, the disk write error, instead of
// ending the process with SIGXFSZ (nothing to do where there is no such signal).
void IgnoreFileSizeSignal();

// From now on SIGTERM, SIGINT and SIGHUP (on Windows: Ctrl+C) do not end the process but ask
// it to end: EndRequested() turns true, and a call waiting for input that the signal
// interrupts returns with EINTR. A signal that the process was started ignoring stays ignored.
void WatchEndSignals();

// Whether one of those signals has come since WatchEndSignals.
bool EndRequested();

}  // namespace gridrace
