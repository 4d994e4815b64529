#include "platform/os_file.hpp"

#include <fcntl.h>

#include <cerrno>

#include "platform/dos_file.hpp"

namespace gridrace {

int OpenFile(const char* name, int flags) {
    int fd;
    do {
        fd = ::open(name, flags | O_CLOEXEC, 0666);
    } while (fd < 0 && errno == EINTR);
    return fd;
}

std::uint16_t LastFileErrorNumber() { return DosErrorNumber(errno); }

// POSIX streams never translate.
void UseBinaryStandardStreams() {}

}  // namespace gridrace
