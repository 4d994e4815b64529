// Child processes on Windows: the same runs as on POSIX systems, through CreateProcess. There is
// no point between fork and exec on Windows, so a run that needs one (RunOptions::inChild) is
// for POSIX systems only.
#include <windows.h>

#include <stdexcept>
#include <string>
#include <vector>

#include "test_support.hpp"

namespace gridrace::test {

namespace {

// One argument quoted as the C run-time's parser splits a command line: backslashes are literal
// unless they come before a quote.
std::string Quote(const std::string& arg) {
    if (!arg.empty() && arg.find_first_of(" \t\"") == std::string::npos) {
        return arg;
    }
    std::string out = "\"";
    std::size_t backslashes = 0;
    for (char c : arg) {
        if (c == '\\') {
            ++backslashes;
            continue;
        }
        out.append(c == '"' ? 2 * backslashes + 1 : backslashes, '\\');
        backslashes = 0;
        out += c;
    }
    out.append(2 * backslashes, '\\');
    return out + "\"";
}

// A handle that the child inherits: `path` opened for reading or created for writing.
HANDLE InheritedFile(const std::string& path, bool write) {
    SECURITY_ATTRIBUTES inherit{sizeof inherit, nullptr, TRUE};
    HANDLE h = ::CreateFileA(path.c_str(), write ? GENERIC_WRITE : GENERIC_READ,
                             FILE_SHARE_READ | FILE_SHARE_WRITE, &inherit,
                             write ? CREATE_ALWAYS : OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (h == INVALID_HANDLE_VALUE) {
        throw std::runtime_error("cannot open " + path);
    }
    return h;
}

}  // namespace

ProcessResult RunCommand(const std::vector<std::string>& argv, const std::string& dir,
                         const RunOptions& options) {
    if (options.inChild) {
        throw std::logic_error("RunOptions::inChild needs fork and exec");
    }
    TempDir capture;
    std::string outPath = capture / "stdout", errPath = capture / "stderr";
    std::string commandLine;
    for (const auto& a : argv) {
        if (!commandLine.empty()) {
            commandLine += ' ';
        }
        commandLine += Quote(a);
    }
    HANDLE in = InheritedFile("NUL", false);
    HANDLE out = InheritedFile(outPath, true);
    HANDLE err = InheritedFile(errPath, true);
    STARTUPINFOA startup{};
    startup.cb = sizeof startup;
    startup.dwFlags = STARTF_USESTDHANDLES;
    startup.hStdInput = in;
    startup.hStdOutput = out;
    startup.hStdError = err;
    PROCESS_INFORMATION child{};
    BOOL started = ::CreateProcessA(nullptr, commandLine.data(), nullptr, nullptr, TRUE, 0, nullptr,
                                    dir.c_str(), &startup, &child);
    ::CloseHandle(in);
    ::CloseHandle(out);
    ::CloseHandle(err);
    if (!started) {
        throw std::runtime_error("cannot start " + commandLine);
    }
    if (options.whileRunning) {
        options.whileRunning(static_cast<int>(child.dwProcessId));
    }
    ProcessResult r;
    DWORD limit = options.killAfterSeconds == 0 ? INFINITE : options.killAfterSeconds * 1000;
    if (::WaitForSingleObject(child.hProcess, limit) == WAIT_TIMEOUT) {
        ::TerminateProcess(child.hProcess, 137);
        ::WaitForSingleObject(child.hProcess, INFINITE);
        r.killed = true;
    }
    DWORD code = 0;
    ::GetExitCodeProcess(child.hProcess, &code);
    ::CloseHandle(child.hThread);
    ::CloseHandle(child.hProcess);
    r.exitCode = static_cast<int>(code);
    r.out = ReadFile(outPath);
    r.err = ReadFile(errPath);
    return r;
}

}  // namespace gridrace::test
