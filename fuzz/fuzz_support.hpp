// What the fuzz targets share: how a finding ends a run, and the work folder where the program
// finds its files.
#pragma once

#include <fcntl.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <thread>

namespace gridrace::fuzz {

// Aborts, so that the fuzzer keeps the input.
[[noreturn]] inline void Finding(const std::string& what) {
    std::fprintf(stderr, "gridrace fuzz: %s\n", what.c_str());
    std::abort();
}

// Aborts when one run takes longer than the limit. A search does all it ever will within about
// 500 rounds: a cell changes something only in its first two expansions, which come at the
// latest two rounds after it was reached, and no chain of moves is longer than the step limit.
// The slowest inputs met so far take a fraction of a second with the sanitizers.
class Watchdog {
public:
    static constexpr std::chrono::seconds Limit{20};

    Watchdog() {
        std::thread([this] { Watch(); }).detach();
    }
    void Start() { started_.store(Now()); }
    void Stop() { started_.store(0); }

private:
    static std::int64_t Now() {
        return std::chrono::duration_cast<std::chrono::milliseconds>(
                   std::chrono::steady_clock::now().time_since_epoch())
            .count();
    }
    [[noreturn]] void Watch() {
        for (;;) {
            std::this_thread::sleep_for(std::chrono::milliseconds(100));
            std::int64_t started = started_.load();
            if (started != 0 && Now() - started > std::chrono::milliseconds(Limit).count()) {
                Finding("a run did not end within " + std::to_string(Limit.count()) + " s");
            }
        }
    }
    std::atomic<std::int64_t> started_{0};
};

inline std::string WorkDir() {
    char tmpl[] = "/tmp/gridrace-fuzz-XXXXXX";
    if (::mkdtemp(tmpl) == nullptr) {
        Finding("cannot make a work folder");
    }
    return tmpl;
}

// The program reads and writes its files in the current folder; the fuzzer reads its corpus
// relative to its own. Each run goes to the work folder and back.
class InFolder {
public:
    explicit InFolder(const std::string& dir) : back_(::open(".", O_RDONLY | O_DIRECTORY)) {
        if (back_ < 0 || ::chdir(dir.c_str()) != 0) {
            Finding("cannot enter the work folder");
        }
    }
    ~InFolder() {
        if (::fchdir(back_) != 0) {
            Finding("cannot leave the work folder");
        }
        ::close(back_);
    }
    InFolder(const InFolder&) = delete;
    InFolder& operator=(const InFolder&) = delete;

private:
    int back_;
};

inline void WriteWholeFile(const char* name, const void* bytes, std::size_t size) {
    std::FILE* f = std::fopen(name, "wb");
    if (f == nullptr || std::fwrite(bytes, 1, size, f) != size || std::fclose(f) != 0) {
        Finding(std::string("cannot write ") + name);
    }
}

inline bool ReadWholeFile(const char* name, std::string& bytes) {
    std::FILE* f = std::fopen(name, "rb");
    if (f == nullptr) {
        return false;
    }
    char buf[4096];
    std::size_t n;
    while ((n = std::fread(buf, 1, sizeof buf, f)) > 0) {
        bytes.append(buf, n);
    }
    std::fclose(f);
    return true;
}

}  // namespace gridrace::fuzz
