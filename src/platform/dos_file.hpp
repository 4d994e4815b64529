// DOS-style text files over the C library's file descriptors, or over bytes in memory.
//
// One `TextFile` is a file variable: a bound name, a handle, a mode and a small buffer of its own.
// Every operation except binding ends with the file check: a failure is a run-time error stop
// whose number comes from the table in `DosErrorNumber`. A file variable bound to a `MemoryFile`
// instead of a name reads and writes the bytes it holds, with the same buffer, the same rules
// and the same checks, and touches no file of the system.
//
// Reading returns every byte unchanged. Nothing left to read reads as Ctrl-Z (26), which is no
// error. Writing collects text in the buffer; it reaches the disk when the buffer is full and when
// the file is closed.
//
// A file variable has no destructor behaviour of its own beyond releasing the handle without
// flushing, which is what the operating system does for a process that ends: a run-time error
// stop therefore loses the text still in the buffer.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "platform/checks.hpp"

namespace gridrace {

inline constexpr char CtrlZ = 26;
inline constexpr char CR = 13;
inline constexpr char LF = 10;

// File-error numbers of run-time error stops.
inline constexpr std::uint16_t FileNotFound = 2;
inline constexpr std::uint16_t PathNotFound = 3;
inline constexpr std::uint16_t TooManyOpenFiles = 4;
inline constexpr std::uint16_t AccessDenied = 5;
inline constexpr std::uint16_t InvalidHandle = 6;
inline constexpr std::uint16_t InvalidAccess = 12;
inline constexpr std::uint16_t DiskReadError = 100;
inline constexpr std::uint16_t DiskWriteError = 101;  // disk full: fewer bytes written than given
inline constexpr std::uint16_t FileNotAssigned = 102;
inline constexpr std::uint16_t FileNotOpen = 103;
inline constexpr std::uint16_t FileNotOpenForInput = 104;
inline constexpr std::uint16_t FileNotOpenForOutput = 105;
inline constexpr std::uint16_t WriteProtected = 150;
inline constexpr std::uint16_t DriveNotReady = 152;
inline constexpr std::uint16_t GeneralFailure = 162;

// The run-time error number for an errno value reported by open, read, write, fstat or close.
std::uint16_t DosErrorNumber(int errnoValue);
// The same for a Windows system error code, the operating system's own number for a failed file
// call on Windows.
std::uint16_t WindowsErrorNumber(unsigned long code);

enum class FileMode : std::uint16_t {
    Unbound = 0,
    Closed = 0xD7B0,
    Input = 0xD7B1,
    Output = 0xD7B2,
};

// The bytes of a file that lives in memory.
struct MemoryFile {
    std::string bytes;
    std::size_t readAt = 0;  // next byte to read, while a file variable reads it
    // When not 0: once the bytes are used up, the next read stops with this run-time error
    // number instead of finding the end (the bytes are what a read got before it failed).
    std::uint16_t readError = 0;
};

struct TextFile {
    static constexpr int kNameCapacity = 256;  // bound name, NUL included
    static constexpr int kBufferSize = 128;    // bytes collected before a write reaches the disk

    // Zero at start like the rest of the program state: no name bound, not open.
    std::int32_t handle;
    FileMode mode;
    std::int16_t bufPos;  // next byte to read or write in `buffer`
    std::int16_t bufEnd;  // bytes valid in `buffer` when reading
    MemoryFile* memory;   // bound to bytes in memory instead of a name; not owned
    MemoryFile* ahead;    // bytes of the file read ahead, taken before the file's (ReadAhead)
    char name[kNameCapacity];
    char buffer[kBufferSize];

    TextFile() = default;
    TextFile(const TextFile&) = delete;
    TextFile& operator=(const TextFile&) = delete;
    ~TextFile();  // releases the handle without flushing
};

// Watches a file variable, look after look, for the moment a file that was open for writing has
// been closed: the program's one file variable holds the map file first and the route file from
// the end of the search on, and the trace closes it once it has written the route.
class CloseWatch {
public:
    explicit CloseWatch(const TextFile& file) : file_(file) {}
    // True from the first look that finds the file closed after a look found it open for writing.
    bool Closed() {
        if (file_.mode == FileMode::Output) {
            sawOutput_ = true;
        }
        return sawOutput_ && file_.mode == FileMode::Closed;
    }

private:
    const TextFile& file_;
    bool sawOutput_ = false;
};

// Each operation that can fail takes the site its file check reports.

// Binds a name (no check; a name longer than the capacity is cut, as binding never fails).
void Assign(TextFile& f, std::string_view name);

// Binds bytes in memory, which must outlive the binding: opening for reading reads them from the
// first, creating for writing empties them, and writes reach them when a disk would get them.
void AssignMemory(TextFile& f, MemoryFile& memory);
// Opens the bound file for reading.
void Reset(TextFile& f, Site site = "Reset (open for reading)");
// Binds a path given from outside (the command line) and opens it for reading, as Assign and
// Reset do, except that the path is opened whole however long it is (the bound name keeps what
// fits); a path that the system refuses as too long fails as any other open.
void ResetPath(TextFile& f, const std::string& path, Site site = "Reset (open for reading)");
// Creates the bound file for writing, emptying an existing one.
void Rewrite(TextFile& f, Site site = "Rewrite (create for writing)");
// The three reads below when the buffer holds no byte to read (or the file is not open for
// reading): they fill it first.
char ReadCharFilling(TextFile& f, Site site);
bool EolnFilling(TextFile& f, Site site);
bool EofFilling(TextFile& f, Site site);

// Whether the next byte to read is in the buffer of a file open for reading.
inline bool Buffered(const TextFile& f) {
    return f.mode == FileMode::Input && f.bufPos < f.bufEnd;
}
// Reads one byte; Ctrl-Z when none is left.
inline char ReadChar(TextFile& f, Site site = "Read (read a character)") {
    return Buffered(f) ? f.buffer[f.bufPos++] : ReadCharFilling(f, site);
}
// True when the next byte is CR or Ctrl-Z, or none is left.
inline bool Eoln(TextFile& f, Site site = "Eoln (end-of-line test)") {
    return Buffered(f) ? f.buffer[f.bufPos] == CR || f.buffer[f.bufPos] == CtrlZ
                       : EolnFilling(f, site);
}
// Takes the bytes that the buffer holds from the next one on, up to the first CR or Ctrl-Z and
// at most `max`, into `to`: each is what ReadChar would give after an Eoln test that says false,
// and nothing is read from the file. Returns how many; 0 also when the file is not open for
// reading.
std::size_t TakeLineBytes(TextFile& f, char* to, std::size_t max);
// True when the next byte is Ctrl-Z, or none is left.
inline bool Eof(TextFile& f, Site site = "Eof (end-of-file test)") {
    return Buffered(f) ? f.buffer[f.bufPos] == CtrlZ : EofFilling(f, site);
}
// Writes text into the buffer, which goes to the disk each time it fills.
void Write(TextFile& f, std::string_view text, Site site = "Write (write text)");
// Flushes an output file's buffer and closes the file.
void Close(TextFile& f, Site site = "Close (close file)");

// What is left to read of `f` (open for reading), at most `limit` bytes, as a file in memory: a
// reader of it gets the bytes a reader of `f` would have got, and the stop of a read of `f` that
// failed on the way, at the same place. A failed read is no stop here. The bytes come in as few
// reads as the system allows: one for a regular file.
MemoryFile ReadRest(TextFile& f, std::size_t limit, Site site = "Read (read the rest)");

// While it lives, the reads of a file variable open for reading on a regular file take their
// bytes from one read of at most `count` bytes made when it begins, in place of a read of the
// file each time the buffer is used up; when it ends, the file is left where those reads have got
// to, as if each had gone to the file. The bytes read, the end and a failed read (at the same
// place, with the same number) are those the file's own reads would have given. It does nothing
// for bytes in memory, a file that is not a regular file (a pipe, a device: their reads take what
// has come so far) or a buffer that still holds bytes to read.
class ReadAhead {
public:
    ReadAhead(TextFile& f, std::size_t count, Site site);
    ~ReadAhead();
    ReadAhead(const ReadAhead&) = delete;
    ReadAhead& operator=(const ReadAhead&) = delete;

private:
    TextFile& f_;
    MemoryFile bytes_;
};

}  // namespace gridrace
