// The ways the program ends other than its normal end.
//
// The core never calls exit(): it throws one of these, and the entry point (or a test) decides what
// to do with it. The entry point prints `Output()` to standard output with an unbuffered write and
// ends the process with `ExitCode()` at once, so no buffered file text is flushed, no file is
// closed by the program and graphics are not left: the operating system releases what is open.
#pragma once

#include <cstdint>
#include <string>

namespace gridrace {

class ProgramHalt {
public:
    virtual ~ProgramHalt() = default;
    // Exit code of the process.
    virtual int ExitCode() const = 0;
    // Exact bytes written to standard output.
    virtual std::string Output() const = 0;
};

// A failed check: "Runtime error NNN at LOCATION." followed by CR LF, exit code NNN.
class RunTimeError final : public ProgramHalt {
public:
    RunTimeError(std::uint16_t code, const char* location) : code_(code), location_(location) {}

    std::uint16_t Code() const { return code_; }
    // The procedure and the check that failed, e.g. "TryMove (crash log index)".
    const char* Location() const { return location_; }

    int ExitCode() const override { return code_ & 0xFF; }
    std::string Output() const override;

private:
    std::uint16_t code_;
    const char* location_;
};

// The graphics kernel's own stop at the first pixel drawn after a failed start-up.
class GraphicsNotInitialised final : public ProgramHalt {
public:
    int ExitCode() const override { return 1; }
    std::string Output() const override {
        return "BGI Error: Graphics not initialized (use InitGraph)\r\n";
    }
};

// The search can never expand a finish cell.
class NoRouteHalt final : public ProgramHalt {
public:
    int ExitCode() const override { return 3; }
    std::string Output() const override { return "No route: the finish cannot be reached.\r\n"; }
};

// Run-time error numbers the program raises itself (file errors come from the operating system;
// see dos_file.hpp).
inline constexpr std::uint16_t RangeError = 201;
inline constexpr std::uint16_t OverflowError = 215;

// Stops the program with a run-time error. Never returns.
[[noreturn]] void RunError(std::uint16_t code, const char* location);

}  // namespace gridrace
