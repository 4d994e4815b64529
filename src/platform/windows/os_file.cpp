#include "platform/os_file.hpp"

#include <fcntl.h>
#include <io.h>
#include <stdlib.h>
#include <sys/stat.h>

#include <cerrno>

#include "platform/dos_file.hpp"

namespace gridrace {

int OpenFile(const char* name, int flags) {
    return ::_open(name, flags | _O_BINARY | _O_NOINHERIT, _S_IREAD | _S_IWRITE);
}

std::uint16_t LastFileErrorNumber() {
    // The C run-time keeps the system's own error code beside errno, which it maps coarsely (a
    // missing folder becomes ENOENT). A failure that the run-time found itself leaves it 0.
    unsigned long code = _doserrno;
    return code != 0 ? WindowsErrorNumber(code) : DosErrorNumber(errno);
}

// Without this the run-time writes CR LF as CR CR LF.
void UseBinaryStandardStreams() {
    ::_setmode(1, _O_BINARY);
    ::_setmode(2, _O_BINARY);
}

}  // namespace gridrace
