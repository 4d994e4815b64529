// What the fuzz targets share: how a finding ends a run, the work folder where the program finds
// its files, and the check of a route file.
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

#include "driver/race_state.hpp"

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

// Reads one route component: an optional "-" and one digit 1..5; nothing else.
inline bool ParseComponent(const std::string& text, std::size_t& at, int& value) {
    bool negative = at < text.size() && text[at] == '-';
    at += negative ? 1 : 0;
    if (at >= text.size() || text[at] < '1' || text[at] > '5') {
        return false;
    }
    value = (text[at++] - '0') * (negative ? -1 : 1);
    return true;
}

// The route file of a completed pass: lines "vx,vy" + CR LF, each move one acceleration of at
// most 1 per component away from the move before (or from a standstill after a crash, (+-1,
// +-1)), landing inside the destination bounds and never on a wall, the last move, and only
// the last, on a "C" cell. The search's route has at most 254 moves (the step limit).
inline void CheckRoute(const RaceState& s, const std::string& route, bool fromSearch) {
    int row = s.start.row, col = s.start.col, vx = 0, vy = 0, moves = 0;
    std::size_t at = 0;
    bool atFinish = false;
    while (at < route.size()) {
        if (atFinish) {
            Finding("the route goes on after a \"C\" cell");
        }
        int nvx = 0, nvy = 0;
        if (!ParseComponent(route, at, nvx) || at >= route.size() || route[at++] != ',' ||
            !ParseComponent(route, at, nvy) || route.compare(at, 2, "\r\n") != 0) {
            Finding("route line " + std::to_string(moves + 1) + " is not \"vx,vy\" + CR LF");
        }
        at += 2;
        ++moves;
        bool accelerated = std::abs(nvx - vx) <= 1 && std::abs(nvy - vy) <= 1;
        bool fromRest = std::abs(nvx) == 1 && std::abs(nvy) == 1;
        if (!accelerated && !fromRest) {
            Finding("route move " + std::to_string(moves) + " is no acceleration");
        }
        vx = nvx;
        vy = nvy;
        row += vx;
        col += vy;
        if (row < 1 || row >= s.rows || col < 1 || col >= s.cols) {
            Finding("route move " + std::to_string(moves) + " leaves the destination bounds");
        }
        char c = s.map.At(static_cast<Int16>(row), static_cast<Int16>(col), "fuzz (route)");
        if (c == WallChar) {
            Finding("route move " + std::to_string(moves) + " lands on a wall");
        }
        atFinish = c == FinishChar;
    }
    if (!atFinish) {
        Finding("the route does not end on a \"C\" cell");
    }
    if (fromSearch && moves > 254) {
        Finding("the route is longer than the step limit allows");
    }
}

}  // namespace gridrace::fuzz
