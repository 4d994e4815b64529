#include "platform/os_file.hpp"

#include <fcntl.h>
#include <io.h>
#include <stdlib.h>
#include <sys/stat.h>
// windows.h first: shellapi.h needs what it defines.
// clang-format off
#include <windows.h>
#include <commdlg.h>
#include <shellapi.h>
// clang-format on

#include <cerrno>
#include <cwchar>
#include <filesystem>
#include <system_error>

#include "platform/dos_file.hpp"

namespace gridrace {

namespace {

// `text` from UTF-8 into the UTF-16 of Windows' wide calls; false when it is no UTF-8.
bool ToWide(const char* text, std::wstring& wide) {
    int size = ::MultiByteToWideChar(CP_UTF8, MB_ERR_INVALID_CHARS, text, -1, nullptr, 0);
    if (size <= 0) {
        return false;
    }
    wide.assign(static_cast<std::size_t>(size), L'\0');
    ::MultiByteToWideChar(CP_UTF8, MB_ERR_INVALID_CHARS, text, -1, wide.data(), size);
    wide.pop_back();  // the terminating NUL, which the string keeps of its own
    return true;
}

std::string ToUtf8(const wchar_t* wide) {
    int size = ::WideCharToMultiByte(CP_UTF8, 0, wide, -1, nullptr, 0, nullptr, nullptr);
    if (size <= 0) {
        return std::string();
    }
    std::string text(static_cast<std::size_t>(size), '\0');
    ::WideCharToMultiByte(CP_UTF8, 0, wide, -1, text.data(), size, nullptr, nullptr);
    text.pop_back();
    return text;
}

}  // namespace

// The wide call takes any name; a name that is no UTF-8 goes to the code page's call as it is.
int OpenFile(const char* name, int flags) {
    flags |= _O_BINARY | _O_NOINHERIT;
    std::wstring wide;
    if (ToWide(name, wide)) {
        return ::_wopen(wide.c_str(), flags, _S_IREAD | _S_IWRITE);
    }
    return ::_open(name, flags, _S_IREAD | _S_IWRITE);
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

// The narrow arguments hold only what the code page can show (the rest becomes "?"): the wide
// command line holds every character.
std::vector<std::string> ProgramArguments(int argc, char** argv) {
    int count = 0;
    wchar_t** wide = ::CommandLineToArgvW(::GetCommandLineW(), &count);
    if (wide == nullptr) {
        return std::vector<std::string>(argv + 1, argv + argc);
    }
    std::vector<std::string> args;
    for (int i = 1; i < count; ++i) {
        args.push_back(ToUtf8(wide[i]));
    }
    ::LocalFree(wide);
    return args;
}

// Windows refuses to open a folder as a file with "access denied"; the message says what it is,
// as on other systems.
std::FILE* OpenStream(const char* name, const char* mode) {
    std::wstring wideName;
    std::wstring wideMode;
    if (!ToWide(name, wideName) || !ToWide(mode, wideMode)) {
        return std::fopen(name, mode);
    }
    std::FILE* stream = ::_wfopen(wideName.c_str(), wideMode.c_str());
    if (stream == nullptr && errno == EACCES) {
        const DWORD attributes = ::GetFileAttributesW(wideName.c_str());
        if (attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY) != 0) {
            errno = EISDIR;
        }
    }
    return stream;
}

std::FILE* CreateNewStream(const char* name) {
    const int flags = _O_WRONLY | _O_CREAT | _O_EXCL | _O_BINARY | _O_NOINHERIT;
    std::wstring wide;
    const int fd = ToWide(name, wide) ? ::_wopen(wide.c_str(), flags, _S_IREAD | _S_IWRITE)
                                      : ::_open(name, flags, _S_IREAD | _S_IWRITE);
    if (fd < 0) {
        return nullptr;
    }
    std::FILE* stream = ::_fdopen(fd, "wb");
    if (stream == nullptr) {
        const int error = errno;
        ::_close(fd);
        errno = error;
    }
    return stream;
}

// The run-time's rename does not replace a file that is there.
bool RenameReplacing(const char* from, const char* to) {
    std::wstring wideFrom, wideTo;
    const bool replaced =
        ToWide(from, wideFrom) && ToWide(to, wideTo)
            ? ::MoveFileExW(wideFrom.c_str(), wideTo.c_str(), MOVEFILE_REPLACE_EXISTING) != 0
            : ::MoveFileExA(from, to, MOVEFILE_REPLACE_EXISTING) != 0;
    if (!replaced) {
        switch (::GetLastError()) {
            case ERROR_FILE_NOT_FOUND:
            case ERROR_PATH_NOT_FOUND:
                errno = ENOENT;
                break;
            case ERROR_ACCESS_DENIED:
            case ERROR_SHARING_VIOLATION:
                errno = EACCES;
                break;
            case ERROR_DISK_FULL:
                errno = ENOSPC;
                break;
            default:
                errno = EIO;
                break;
        }
    }
    return replaced;
}

bool RemoveFileNamed(const char* name) {
    std::wstring wide;
    return (ToWide(name, wide) ? ::_wunlink(wide.c_str()) : ::_unlink(name)) == 0;
}

bool ListFolder(const char* dir, std::vector<std::string>& names) {
    std::wstring wide;
    if (!ToWide(dir, wide)) {
        errno = ENOENT;
        return false;
    }
    WIN32_FIND_DATAW found;
    const HANDLE search = ::FindFirstFileW((wide + L"\\*").c_str(), &found);
    if (search == INVALID_HANDLE_VALUE) {
        errno = ENOENT;
        return false;
    }
    do {
        const std::string name = ToUtf8(found.cFileName);
        if (name != "." && name != "..") {
            names.push_back(name);
        }
    } while (::FindNextFileW(search, &found) != 0);
    ::FindClose(search);
    return true;
}

// A console that Windows made for the program alone has the program as its only process; one
// shared with the command prompt that started it has two or more.
bool HasOwnConsole() {
    DWORD processes[2];
    return ::GetConsoleProcessList(processes, 2) == 1;
}

// The path may be longer than MAX_PATH: the buffer grows until it holds it.
std::string ProgramFile() {
    std::wstring path(MAX_PATH, L'\0');
    for (;;) {
        const DWORD size =
            ::GetModuleFileNameW(nullptr, path.data(), static_cast<DWORD>(path.size()));
        if (size == 0) {
            return std::string();
        }
        if (size < path.size()) {
            path.resize(size);
            return ToUtf8(path.c_str());
        }
        if (path.size() >= 32768) {
            return std::string();
        }
        path.resize(path.size() * 2);
    }
}

std::string UserDataFolder() {
    const wchar_t* data = ::_wgetenv(L"LOCALAPPDATA");
    if (data == nullptr || *data == L'\0') {
        return std::string();
    }
    return ToUtf8(data) + "\\gridrace";
}

// Through the wide calls, which take a folder with any characters.
bool EnterFolder(const std::string& folder, bool create, std::string& error) {
    std::wstring wide;
    if (!ToWide(folder.c_str(), wide)) {
        error = "cannot use the folder " + folder + ": not UTF-8";
        return false;
    }
    std::error_code failed;
    if (create) {
        std::filesystem::create_directories(std::filesystem::path(wide), failed);
    }
    if (!failed) {
        std::filesystem::current_path(std::filesystem::path(wide), failed);
    }
    if (failed) {
        error = "cannot use the folder " + folder + ": " + failed.message();
        return false;
    }
    return true;
}

std::string ChooseFile(const std::string& title, std::string& error) {
    std::wstring wideTitle;
    ToWide(title.c_str(), wideTitle);
    std::wstring path(32768, L'\0');
    OPENFILENAMEW dialog{};
    dialog.lStructSize = sizeof dialog;
    dialog.lpstrFilter = L"Tracks (*.txt)\0*.txt\0All files\0*.*\0";
    dialog.lpstrFile = path.data();
    dialog.nMaxFile = static_cast<DWORD>(path.size());
    dialog.lpstrTitle = wideTitle.c_str();
    dialog.Flags = OFN_FILEMUSTEXIST | OFN_PATHMUSTEXIST | OFN_NOCHANGEDIR;
    error.clear();
    if (!::GetOpenFileNameW(&dialog)) {
        if (::CommDlgExtendedError() != 0) {
            error = "the file chooser cannot be shown";
        }
        return std::string();
    }
    return ToUtf8(path.c_str());
}

}  // namespace gridrace
