// Runs the whole program in process on arbitrary bytes, on the in-memory screen.
//
// Input: the first byte says how many of the input's last bytes are a mouse script (one button
// state per byte, at most 255 reads); the bytes between are the track file. Every run must end in
// one of the program's own outcomes: the normal end, the no-route end, or a run-time error stop
// whose number a track can cause. Anything else aborts, and so does a trace that goes on polling
// after its script has run out, which would mean it cannot be ended.
#include <fcntl.h>
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

#include "driver/program.hpp"
#include "platform/halt.hpp"
#include "platform/headless_mouse.hpp"

namespace {

using namespace gridrace;

// A scripted mouse that aborts when it is read more often than the script plus the one read
// that ends the trace: a watchdog for the trace loop.
class WatchedMouse final : public MouseDevice {
public:
    explicit WatchedMouse(std::vector<Word> states) : states_(std::move(states)) {}
    MouseReading Read() override {
        if (reads_ > states_.size()) {
            std::fprintf(stderr, "trace loop polled again after the right button\n");
            std::abort();
        }
        Word bx = reads_ < states_.size() ? states_[reads_] : RightButton;
        ++reads_;
        return MouseReading{bx, 0, 0};
    }

private:
    std::vector<Word> states_;
    std::size_t reads_ = 0;
};

bool ExpectedStop(std::uint16_t code) { return code == RangeError || code == OverflowError; }

std::string WorkDir() {
    char tmpl[] = "/tmp/gridrace-fuzz-XXXXXX";
    if (::mkdtemp(tmpl) == nullptr) {
        std::perror("gridrace fuzz: work folder");
        std::abort();
    }
    return tmpl;
}

// The program reads and writes its files in the current folder; the fuzzer reads its corpus
// relative to its own. Each run goes to the work folder and back.
class InFolder {
public:
    explicit InFolder(const std::string& dir) : back_(::open(".", O_RDONLY | O_DIRECTORY)) {
        if (back_ < 0 || ::chdir(dir.c_str()) != 0) {
            std::abort();
        }
    }
    ~InFolder() {
        if (::fchdir(back_) != 0) {
            std::abort();
        }
        ::close(back_);
    }
    InFolder(const InFolder&) = delete;
    InFolder& operator=(const InFolder&) = delete;

private:
    int back_;
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    static const std::string dir = WorkDir();
    if (size == 0) {
        return 0;
    }
    std::size_t mouseBytes = data[0] < size - 1 ? data[0] : size - 1;
    const std::uint8_t* track = data + 1;
    std::size_t trackSize = size - 1 - mouseBytes;
    std::vector<Word> script(track + trackSize, track + trackSize + mouseBytes);
    InFolder in(dir);

    std::FILE* f = std::fopen("mapa11.txt", "wb");
    if (f == nullptr || std::fwrite(track, 1, trackSize, f) != trackSize || std::fclose(f) != 0) {
        std::abort();
    }

    auto state = std::make_unique<RaceState>();
    HeadlessAdapter adapter;
    GraphicsKernel kernel(&adapter);
    WatchedMouse mouse(std::move(script));
    Platform platform{kernel, mouse};
    try {
        RunProgram(*state, platform);
    } catch (const RunTimeError& e) {
        if (!ExpectedStop(e.Code())) {
            std::fprintf(stderr, "unexpected stop: %s", e.Output().c_str());
            std::abort();
        }
    } catch (const NoRouteHalt&) {
    }
    return 0;
}
