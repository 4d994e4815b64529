#include "platform/dos_file.hpp"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>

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
        case EDQUOT:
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

namespace {

bool IsOpen(const TextFile& f) { return f.mode == FileMode::Input || f.mode == FileMode::Output; }

[[noreturn]] void FileError(int errnoValue, Site site) { RunError(DosErrorNumber(errnoValue), site); }

// Writes the whole output buffer to the disk. A write that takes fewer bytes than it was given
// (a full disk) is error 101.
void FlushBuffer(TextFile& f, Site site) {
    int done = 0;
    while (done < f.bufPos) {
        ssize_t n = ::write(f.handle, f.buffer + done, static_cast<size_t>(f.bufPos - done));
        if (n < 0) {
            if (errno == EINTR) {
                continue;
            }
            FileError(errno, site);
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
    for (;;) {
        ssize_t n = ::read(f.handle, f.buffer, sizeof f.buffer);
        if (n < 0) {
            if (errno == EINTR) {
                continue;
            }
            FileError(errno, site);
        }
        f.bufPos = 0;
        f.bufEnd = static_cast<std::int16_t>(n);
        return n > 0;
    }
}

int OpenChecked(const TextFile& f, int flags, Site site) {
    if (f.mode == FileMode::Unbound) {
        RunError(FileNotAssigned, site);
    }
    int fd;
    do {
        fd = ::open(f.name, flags | O_CLOEXEC, 0666);
    } while (fd < 0 && errno == EINTR);
    if (fd < 0) {
        FileError(errno, site);
    }
    struct stat st;
    if (::fstat(fd, &st) != 0) {
        int e = errno;
        ::close(fd);
        FileError(e, site);
    }
    if (S_ISDIR(st.st_mode)) {
        ::close(fd);
        FileError(EISDIR, site);
    }
    return fd;
}

void ReleaseHandle(TextFile& f) {
    if (IsOpen(f)) {
        ::close(f.handle);
    }
    f.mode = FileMode::Closed;
}

}  // namespace

TextFile::~TextFile() {
    if (IsOpen(*this)) {
        ::close(handle);
    }
}

void Assign(TextFile& f, std::string_view name) {
    ReleaseHandle(f);
    size_t n = std::min(name.size(), static_cast<size_t>(TextFile::kNameCapacity - 1));
    std::memcpy(f.name, name.data(), n);
    f.name[n] = '\0';
    f.mode = FileMode::Closed;
    f.bufPos = 0;
    f.bufEnd = 0;
}

namespace {

// Opens the bound file afresh, closing it first when it is open.
void Open(TextFile& f, int flags, FileMode mode, Site site) {
    if (IsOpen(f)) {
        Close(f, site);
    }
    f.handle = OpenChecked(f, flags, site);
    f.mode = mode;
    f.bufPos = 0;
    f.bufEnd = 0;
}

}  // namespace

void Reset(TextFile& f, Site site) { Open(f, O_RDONLY, FileMode::Input, site); }

void Rewrite(TextFile& f, Site site) {
    Open(f, O_WRONLY | O_CREAT | O_TRUNC, FileMode::Output, site);
}

char ReadChar(TextFile& f, Site site) {
    if (!FillBuffer(f, site)) {
        return CtrlZ;
    }
    return f.buffer[f.bufPos++];
}

bool Eoln(TextFile& f, Site site) {
    if (!FillBuffer(f, site)) {
        return true;
    }
    char next = f.buffer[f.bufPos];
    return next == CR || next == CtrlZ;
}

bool Eof(TextFile& f, Site site) {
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
    int fd = f.handle;
    f.mode = FileMode::Closed;
    if (::close(fd) != 0 && errno != EINTR) {
        FileError(errno, site);
    }
}

}  // namespace gridrace
