#include "platform/dos_file.hpp"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>

#include "platform/os_file.hpp"

namespace gridrace {

std::uint16_t DosErrorNumber(int errnoValue) {
    switch (errnoValue) {
        case ENOENT:
            return FileNotFound;
        case ENOTDIR:
        case ENAMETOOLONG:
        case ELOOP:
            return PathNotFound;
        case EMFILE:
        case ENFILE:
            return TooManyOpenFiles;
        case EACCES:
        case EPERM:
        case EISDIR:
        case ETXTBSY:
        case EEXIST:
            return AccessDenied;
        case EBADF:
            return InvalidHandle;
        case EINVAL:
            return InvalidAccess;
        case ENOSPC:
#ifdef EDQUOT  // no quotas in Windows' C run-time
        case EDQUOT:
#endif
        case EFBIG:
            return DiskWriteError;
        case EROFS:
            return WriteProtected;
        case ENXIO:
        case ENODEV:
            return DriveNotReady;
        case EIO:
        default:
            return GeneralFailure;
    }
}

std::uint16_t WindowsErrorNumber(unsigned long code) {
    constexpr unsigned long WriteProtectCode = 19;   // the first of the device faults
    constexpr unsigned long GeneralFailureCode = 31;  // the last
    switch (code) {
        case 39:   // the disk is full (a handle's write)
        case 112:  // the disk is full
            return DiskWriteError;
        case 206:  // the file name or the path is too long
            return PathNotFound;
        default:
            break;
    }
    if (code >= WriteProtectCode && code <= GeneralFailureCode) {
        return static_cast<std::uint16_t>(WriteProtected + (code - WriteProtectCode));
    }
    // Below 100 the codes of file operations are DOS's own numbers.
    return code > 0 && code < 100 ? static_cast<std::uint16_t>(code) : GeneralFailure;
}

namespace {

bool IsOpen(const TextFile& f) { return f.mode == FileMode::Input || f.mode == FileMode::Output; }

// The stop for the failure of the file call just made.
[[noreturn]] void FileError(Site site) { RunError(LastFileErrorNumber(), site); }

// One read into the buffer, from the disk or from memory: the bytes read (0 at the end), or -1
// with `error` set to the run-time error number.
long ReadBlock(TextFile& f, std::uint16_t& error) {
    // The bytes read ahead come first; once they are used up, the file's own.
    if (f.ahead != nullptr && f.ahead->readAt == f.ahead->bytes.size() &&
        f.ahead->readError == 0) {
        f.ahead = nullptr;
    }
    if (f.memory != nullptr || f.ahead != nullptr) {
        MemoryFile& m = f.ahead != nullptr ? *f.ahead : *f.memory;
        const std::size_t n = std::min(sizeof f.buffer, m.bytes.size() - m.readAt);
        if (n == 0 && m.readError != 0) {
            error = m.readError;
            return -1;
        }
        std::memcpy(f.buffer, m.bytes.data() + m.readAt, n);
        m.readAt += n;
        return static_cast<long>(n);
    }
    for (;;) {
        ssize_t n = ::read(f.handle, f.buffer, sizeof f.buffer);
        if (n >= 0 || errno != EINTR) {
            error = n < 0 ? LastFileErrorNumber() : 0;
            return static_cast<long>(n);
        }
    }
}

// Writes the whole output buffer to the disk, or to memory. A write that takes fewer bytes than
// it was given (a full disk) is error 101.
void FlushBuffer(TextFile& f, Site site) {
    if (f.memory != nullptr) {
        f.memory->bytes.append(f.buffer, static_cast<std::size_t>(f.bufPos));
        f.bufPos = 0;
        return;
    }
    int done = 0;
    while (done < f.bufPos) {
        ssize_t n = ::write(f.handle, f.buffer + done, static_cast<size_t>(f.bufPos - done));
        if (n < 0) {
            if (errno == EINTR) {
                continue;
            }
            FileError(site);
        }
        if (n == 0) {
            RunError(DiskWriteError, site);
        }
        done += static_cast<int>(n);
    }
    f.bufPos = 0;
}

// Makes sure that a byte is in the read buffer unless the file is used up. Returns false when
// nothing is left.
bool FillBuffer(TextFile& f, Site site) {
    if (f.mode != FileMode::Input) {
        RunError(FileNotOpenForInput, site);
    }
    if (f.bufPos < f.bufEnd) {
        return true;
    }
    std::uint16_t error = 0;
    const long n = ReadBlock(f, error);
    if (n < 0) {
        RunError(error, site);
    }
    f.bufPos = 0;
    f.bufEnd = static_cast<std::int16_t>(n);
    return n > 0;
}

// Opens the bound name, or `name` in its place when given.
int OpenChecked(const TextFile& f, int flags, Site site, const char* name = nullptr) {
    if (f.mode == FileMode::Unbound) {
        RunError(FileNotAssigned, site);
    }
    int fd = OpenFile(name != nullptr ? name : f.name, flags);
    if (fd < 0) {
        FileError(site);
    }
    struct stat st;
    if (::fstat(fd, &st) != 0) {
        std::uint16_t code = LastFileErrorNumber();
        ::close(fd);
        RunError(code, site);
    }
    if (S_ISDIR(st.st_mode)) {
        ::close(fd);
        RunError(DosErrorNumber(EISDIR), site);
    }
    return fd;
}

void ReleaseHandle(TextFile& f) {
    if (IsOpen(f) && f.memory == nullptr) {
        ::close(f.handle);
    }
    f.mode = FileMode::Closed;
}

// Binds the file variable afresh: a name (copied into `name`) or bytes in memory.
void Bind(TextFile& f, std::string_view name, MemoryFile* memory) {
    ReleaseHandle(f);
    size_t n = std::min(name.size(), static_cast<size_t>(TextFile::kNameCapacity - 1));
    std::memcpy(f.name, name.data(), n);
    f.name[n] = '\0';
    f.memory = memory;
    f.ahead = nullptr;
    f.mode = FileMode::Closed;
    f.bufPos = 0;
    f.bufEnd = 0;
}

}  // namespace

TextFile::~TextFile() { ReleaseHandle(*this); }

void Assign(TextFile& f, std::string_view name) { Bind(f, name, nullptr); }

void AssignMemory(TextFile& f, MemoryFile& memory) { Bind(f, "", &memory); }

namespace {

// Opens the bound file afresh (by `name` when given), closing it first when it is open. Bytes in
// memory are read from the first; `emptied` ones are emptied first.
void Open(TextFile& f, int flags, FileMode mode, bool emptied, Site site,
          const char* name = nullptr) {
    if (IsOpen(f)) {
        Close(f, site);
    }
    if (f.memory != nullptr) {
        f.memory->readAt = 0;
        if (emptied) {
            f.memory->bytes.clear();
            f.memory->readError = 0;
        }
    } else {
        f.handle = OpenChecked(f, flags, site, name);
    }
    f.mode = mode;
    f.ahead = nullptr;
    f.bufPos = 0;
    f.bufEnd = 0;
}

}  // namespace

void Reset(TextFile& f, Site site) { Open(f, O_RDONLY, FileMode::Input, false, site); }

void ResetPath(TextFile& f, const std::string& path, Site site) {
    Assign(f, path);
    Open(f, O_RDONLY, FileMode::Input, false, site, path.c_str());
}

void Rewrite(TextFile& f, Site site) {
    Open(f, O_WRONLY | O_CREAT | O_TRUNC, FileMode::Output, true, site);
}

char ReadCharFilling(TextFile& f, Site site) {
    if (!FillBuffer(f, site)) {
        return CtrlZ;
    }
    return f.buffer[f.bufPos++];
}

bool EolnFilling(TextFile& f, Site site) {
    if (!FillBuffer(f, site)) {
        return true;
    }
    char next = f.buffer[f.bufPos];
    return next == CR || next == CtrlZ;
}

std::size_t TakeLineBytes(TextFile& f, char* to, std::size_t max) {
    if (f.mode != FileMode::Input) {
        return 0;
    }
    // The bytes up to the first CR or Ctrl-Z, at most max of them and those in the buffer.
    const char* from = &f.buffer[f.bufPos];
    std::size_t n =
        f.bufPos < f.bufEnd ? std::min(max, static_cast<std::size_t>(f.bufEnd - f.bufPos)) : 0;
    if (const void* cr = std::memchr(from, CR, n)) {
        n = static_cast<std::size_t>(static_cast<const char*>(cr) - from);
    }
    if (const void* eof = std::memchr(from, CtrlZ, n)) {
        n = static_cast<std::size_t>(static_cast<const char*>(eof) - from);
    }
    std::memcpy(to, from, n);
    f.bufPos = static_cast<std::int16_t>(f.bufPos + static_cast<int>(n));
    return n;
}

bool EofFilling(TextFile& f, Site site) {
    if (!FillBuffer(f, site)) {
        return true;
    }
    return f.buffer[f.bufPos] == CtrlZ;
}

void Write(TextFile& f, std::string_view text, Site site) {
    if (f.mode != FileMode::Output) {
        RunError(IsOpen(f) ? FileNotOpenForOutput : FileNotOpen, site);
    }
    for (char c : text) {
        f.buffer[f.bufPos++] = c;
        if (f.bufPos == TextFile::kBufferSize) {
            FlushBuffer(f, site);
        }
    }
}

void Close(TextFile& f, Site site) {
    if (!IsOpen(f)) {
        RunError(FileNotOpen, site);
    }
    if (f.mode == FileMode::Output) {
        FlushBuffer(f, site);
    }
    f.mode = FileMode::Closed;
    f.ahead = nullptr;
    if (f.memory == nullptr && ::close(f.handle) != 0 && errno != EINTR) {
        FileError(site);
    }
}

MemoryFile ReadRest(TextFile& f, std::size_t limit, Site site) {
    if (f.mode != FileMode::Input) {
        RunError(FileNotOpenForInput, site);
    }
    MemoryFile rest;
    // What the buffer holds already comes first.
    const std::size_t buffered =
        std::min(static_cast<std::size_t>(f.bufEnd - f.bufPos), limit);
    rest.bytes.assign(f.buffer + f.bufPos, buffered);
    f.bufPos = static_cast<std::int16_t>(f.bufPos + buffered);
    if (f.memory != nullptr) {
        MemoryFile& m = *f.memory;
        const std::size_t n = std::min(limit - rest.bytes.size(), m.bytes.size() - m.readAt);
        rest.bytes.append(m.bytes, m.readAt, n);
        m.readAt += n;
        if (m.readAt == m.bytes.size() && rest.bytes.size() < limit) {
            rest.readError = m.readError;
        }
        return rest;
    }
    // The rest straight from the file, past the buffer, in reads as large as what is missing:
    // one for a regular file, which gives all it has up to the size asked for at once, so that
    // what it holds comes from one moment. A pipe or a device may need more, and so may a file
    // whose size tells nothing (0, as the system's own files say) or that gave fewer bytes than
    // its size (a read that fails on the way).
    struct stat st;
    const long size = ::fstat(f.handle, &st) == 0 && S_ISREG(st.st_mode)
                          ? static_cast<long>(st.st_size)
                          : 0;
    std::size_t got = rest.bytes.size();
    rest.bytes.resize(limit);
    while (got < limit) {
        const ssize_t n = ::read(f.handle, rest.bytes.data() + got, limit - got);
        if (n < 0 && errno == EINTR) {
            continue;
        }
        if (n < 0) {
            rest.readError = LastFileErrorNumber();
        }
        if (n <= 0) {
            break;
        }
        got += static_cast<std::size_t>(n);
        if (size > 0 && static_cast<long>(got) >= size) {
            break;
        }
    }
    rest.bytes.resize(got);
    return rest;
}

ReadAhead::ReadAhead(TextFile& f, std::size_t count, Site site) : f_(f) {
    struct stat st;
    if (f.mode != FileMode::Input || f.memory != nullptr || f.ahead != nullptr ||
        f.bufPos < f.bufEnd || ::fstat(f.handle, &st) != 0 || !S_ISREG(st.st_mode)) {
        return;
    }
    bytes_ = ReadRest(f, count, site);
    f.ahead = &bytes_;
}

ReadAhead::~ReadAhead() {
    if (f_.ahead != &bytes_) {
        return;
    }
    // The bytes not yet taken go back to the file.
    f_.ahead = nullptr;
    const std::size_t unread = bytes_.bytes.size() - bytes_.readAt;
    if (unread > 0) {
        ::lseek(f_.handle, -static_cast<off_t>(unread), SEEK_CUR);
    }
}

}  // namespace gridrace
