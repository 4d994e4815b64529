#include "platform/os_file.hpp"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <sys/wait.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>
#include <system_error>

#include "platform/dos_file.hpp"

namespace gridrace {

namespace {

// Whether the last open failed for a folder of its path that does not exist. The system says
// ENOENT both for that and for a missing file in a folder that exists.
bool folderMissing = false;

// The folder that `name` lies in: "." for a bare name.
std::string FolderOf(const std::string& name) {
    const std::size_t slash = name.find_last_of('/');
    if (slash == std::string::npos) {
        return ".";
    }
    return slash == 0 ? "/" : name.substr(0, slash);
}

// Whether the folder of `name`, which does not exist, is there; a symbolic link is followed to
// the folder that its target would lie in. A folder that has been removed while the program
// stands in it (or holds it open) can still be looked at, but is there no more: no link leads
// to it.
bool FolderExists(std::string name) {
    constexpr int kMostLinks = 40;  // as many as the system itself follows
    for (int links = 0; links < kMostLinks; ++links) {
        const std::string folder = FolderOf(name);
        struct stat st;
        if (::stat(folder.c_str(), &st) != 0 || !S_ISDIR(st.st_mode) || st.st_nlink == 0) {
            return false;
        }
        char target[4096];
        const ssize_t n = ::readlink(name.c_str(), target, sizeof target);
        if (n < 0) {
            return true;  // no link: the folder is there, the file is not
        }
        const std::string to(target, static_cast<std::size_t>(n));
        name = to.starts_with('/') ? to : folder + "/" + to;
    }
    return true;
}

}  // namespace

int OpenFile(const char* name, int flags) {
    int fd;
    do {
        fd = ::open(name, flags | O_CLOEXEC, 0666);
    } while (fd < 0 && errno == EINTR);
    folderMissing = false;
    if (fd < 0 && errno == ENOENT) {
        // Creating, only a missing folder is not found: a missing file would have been made.
        folderMissing = (flags & O_CREAT) != 0 || !FolderExists(name);
        errno = ENOENT;
    }
    return fd;
}

std::uint16_t LastFileErrorNumber() {
    return errno == ENOENT && folderMissing ? PathNotFound : DosErrorNumber(errno);
}

// POSIX streams never translate.
void UseBinaryStandardStreams() {}

// File names are bytes here, handed on as they came.
std::vector<std::string> ProgramArguments(int argc, char** argv) {
    return std::vector<std::string>(argv + 1, argv + argc);
}

std::FILE* OpenStream(const char* name, const char* mode) {
    return std::fopen(name, mode);
}

std::FILE* CreateNewStream(const char* name) {
    int fd;
    do {
        fd = ::open(name, O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
    } while (fd < 0 && errno == EINTR);
    if (fd < 0) {
        return nullptr;
    }
    std::FILE* stream = ::fdopen(fd, "wb");
    if (stream == nullptr) {
        const int error = errno;
        ::close(fd);
        errno = error;
    }
    return stream;
}

bool RenameReplacing(const char* from, const char* to) {
    return ::rename(from, to) == 0;
}

bool RemoveFileNamed(const char* name) {
    return ::unlink(name) == 0;
}

bool ListFolder(const char* dir, std::vector<std::string>& names) {
    DIR* folder = ::opendir(dir);
    if (folder == nullptr) {
        return false;
    }
    errno = 0;
    while (const dirent* entry = ::readdir(folder)) {
        const std::string name = entry->d_name;
        if (name != "." && name != "..") {
            names.push_back(name);
        }
    }
    const int error = errno;
    ::closedir(folder);
    errno = error;
    return error == 0;
}

// A terminal outlives the program, and a program started without one has none.
bool HasOwnConsole() {
    return false;
}

// Linux names it under /proc; elsewhere it stays unknown.
std::string ProgramFile() {
    std::error_code failed;
    std::filesystem::path program = std::filesystem::read_symlink("/proc/self/exe", failed);
    return failed ? std::string() : program.string();
}

std::string UserDataFolder() {
    // A relative XDG_DATA_HOME is to be ignored, as if it were not set.
    const char* data = std::getenv("XDG_DATA_HOME");
    if (data != nullptr && data[0] == '/') {
        return std::string(data) + "/gridrace";
    }
    const char* home = std::getenv("HOME");
    if (home == nullptr || home[0] != '/') {
        return std::string();
    }
    return std::string(home) + "/.local/share/gridrace";
}

bool EnterFolder(const std::string& folder, bool create, std::string& error) {
    std::error_code failed;
    if (create) {
        std::filesystem::create_directories(folder, failed);
    }
    if (!failed) {
        std::filesystem::current_path(folder, failed);
    }
    if (failed) {
        error = "cannot use the folder " + folder + ": " + failed.message();
        return false;
    }
    return true;
}

std::string ChooseFile(const std::string& title, std::string& error) {
    // The choosers of the two desktops that come with one, each a program of its own; the first
    // that is installed asks. They print the path chosen, and end with 1 when cancelled.
    const std::string quoted = "'" + title + "'";
    const std::string choosers[] = {
        "zenity --file-selection --title=" + quoted +
            " --file-filter='Tracks | *.txt' "
            "--file-filter='All files | *'",
        "kdialog --title " + quoted + " --getopenfilename . 'Tracks (*.txt)'",
    };
    for (const std::string& chooser : choosers) {
        std::FILE* out = ::popen((chooser + " 2>/dev/null").c_str(), "r");
        if (out == nullptr) {
            break;
        }
        std::string path;
        char block[4096];
        for (std::size_t n; (n = std::fread(block, 1, sizeof block, out)) > 0;) {
            path.append(block, n);
        }
        const int status = ::pclose(out);
        // 127: the shell found no such program.
        if (status == -1 || !WIFEXITED(status) || WEXITSTATUS(status) == 127) {
            continue;
        }
        while (!path.empty() && (path.back() == '\n' || path.back() == '\r')) {
            path.pop_back();
        }
        error.clear();
        return WEXITSTATUS(status) == 0 ? path : std::string();
    }
    error = "no file chooser to open a track file with: install zenity, or run gridrace TRACK";
    return std::string();
}

}  // namespace gridrace
