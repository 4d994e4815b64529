#include "check/track_check.hpp"

#include <algorithm>
#include <cstdio>
#include <map>
#include <memory>
#include <sstream>
#include <string_view>

#include "check/halt_hint.hpp"
#include "display/display.hpp"
#include "driver/program.hpp"
#include "map/map_loader.hpp"
#include "platform/headless_mouse.hpp"
#include "search/search.hpp"
#include "trace/trace.hpp"

namespace gridrace {

namespace {

constexpr const char* kOpenSite = "main program (open map file)";
constexpr int kMaxLineLength = 101;  // the grid's columns: a longer line stops the loader
constexpr int kMaxLines = 101;       // the grid's rows: one more line stops the loader
constexpr long kLoaderReach = LoaderReach;
// Findings of one kind listed one by one: at most this many on a line of the file, and on at most
// this many lines; one more finding counts the rest.
constexpr int kListedPerLine = 3;
constexpr int kListedLines = 5;

// How far the loading got.
enum class Phase { Open, Load, Measure, Done };

// Opens `path` (used whole, however long) as the program opens its map file, with the program's
// own file checks, and reads its first bytes once into `snapshot`, in one read where the system
// gives them at once; then runs the loader and the measuring into `s` on those bytes, noting the
// lines' lengths in `lengths`. Every later finding works on this one snapshot, so a file that
// changes while it is checked cannot make the findings disagree with the run. The snapshot holds
// what the loader can reach and one byte more, which tells whether the file goes on.
// Returns the stop, if any.
std::optional<RunTimeError> Load(RaceState& s, const std::string& path, MemoryFile& snapshot,
                                 LineLengths& lengths, Phase& phase) {
    try {
        phase = Phase::Open;
        ResetPath(s.textFile, path, kOpenSite);
        snapshot = ReadRest(s.textFile, kLoaderReach + 1);
        AssignMemory(s.textFile, snapshot);
        Reset(s.textFile, kOpenSite);
        phase = Phase::Load;
        LoadMap(s, &lengths);
        phase = Phase::Measure;
        MeasureMap(s);
        FindStart(s);
        phase = Phase::Done;
    } catch (const RunTimeError& e) {
        return e;
    }
    return std::nullopt;
}

std::string Quoted(char c) {
    const auto b = static_cast<unsigned char>(c);
    char text[32];
    if (b == ' ') {
        return "' ' (blank)";
    }
    if (b == '\t') {
        return "a tab";
    }
    if (b > ' ' && b < 127) {
        std::snprintf(text, sizeof text, "'%c'", c);
    } else {
        std::snprintf(text, sizeof text, "byte %u", static_cast<unsigned>(b));
    }
    return text;
}

std::string Count(int n, const char* one, const char* many) {
    return std::to_string(n) + " " + (n == 1 ? one : many);
}

// 1048570 as "1,048,570".
std::string Thousands(long n) {
    const std::string digits = std::to_string(n);
    std::string out;
    for (std::size_t i = 0; i < digits.size(); ++i) {
        if (i > 0 && (digits.size() - i) % 3 == 0) {
            out += ',';
        }
        out += digits[i];
    }
    return out;
}

// Whether `bytes` look like anything but a text track: a quarter of them or more NUL bytes (a
// file of zeros, text saved in 16-bit units), or most of them outside printable ASCII (an image,
// an archive). Returns the reason, or nothing for text. Tab, CR, LF and Ctrl-Z count as text.
std::optional<std::string> NotText(std::string_view bytes, bool whole) {
    long nul = 0, other = 0;
    for (char ch : bytes) {
        const auto b = static_cast<unsigned char>(ch);
        nul += b == 0 ? 1 : 0;
        const bool text = (b >= ' ' && b < 127) || b == '\t' || b == CR || b == LF || b == CtrlZ;
        other += text ? 0 : 1;
    }
    const long all = static_cast<long>(bytes.size());
    const std::string of = (whole ? " of its " : " of its first ") + Thousands(all) + " bytes";
    if (all > 0 && nul * 4 >= all) {
        return Thousands(nul) + of + (nul == 1 ? " is a NUL byte" : " are NUL bytes");
    }
    if (other * 2 > all) {
        return Thousands(other) + of + " lie outside printable ASCII";
    }
    return std::nullopt;
}

// The kinds of findings that can come once for every byte, line or cell.
enum class Kind { CtrlZ, Nul, EmptyLine, LineLength, Character, Outside, Count };

// What the finding that counts the unlisted ones of a kind calls them: one, many.
constexpr std::pair<const char*, const char*> kUnlisted[] = {
    {"Ctrl-Z byte", "Ctrl-Z bytes"},
    {"NUL byte", "NUL bytes"},
    {"empty line", "empty lines"},
    {"line of another length than the track's", "lines of another length than the track's"},
    {"byte value that is not a track character", "byte values that are not track characters"},
    {"'S' or 'C' outside the map", "'S' and 'C' cells outside the map"},
};

// Where each map cell came from in the file. The loader stores every byte it reads, except the
// two it skips after each line, in order, so the lengths of the lines it stored tell where each
// line began.
class Layout {
  public:
    Layout(const LineLengths& lengths, const std::string& bytes) : bytes_(bytes) {
        long offset = 0;
        for (int length : lengths) {
            if (length == 0) {
                break;  // a line begun and stopped before its first character was stored
            }
            length_.push_back(length);
            start_.push_back(offset);
            offset += length + 2;  // the two bytes skipped after the line
        }
        start_.push_back(offset);  // where the next line would have begun
        for (std::size_t i = 0; i < bytes_.size(); ++i) {
            const bool lf = bytes_[i] == LF;
            const bool loneCr = bytes_[i] == CR && (i + 1 >= bytes_.size() || bytes_[i + 1] != LF);
            if (lf || loneCr) {
                lineStart_.push_back(static_cast<long>(i) + 1);
            }
        }
    }

    // Number of lines the loader read (rows it wrote).
    int Lines() const { return static_cast<int>(length_.size()); }
    // Characters stored for line r (1..Lines()).
    int Length(int r) const { return length_[r - 1]; }
    // Offset in the file of the first byte of line r (1..Lines() + 1).
    long RowStart(int r) const { return start_[r - 1]; }
    // Where the loader stopped reading: just after the last line's line end.
    long DataEnd() const { return std::min<long>(start_.back(), static_cast<long>(bytes_.size())); }
    bool Written(int r, int c) const { return r >= 1 && r <= Lines() && c >= 1 && c <= Length(r); }

    // Line and column in the file of a byte offset.
    std::pair<int, int> Position(long offset) const {
        auto it = std::upper_bound(lineStart_.begin(), lineStart_.end(), offset);
        const long line = it - lineStart_.begin();
        return {static_cast<int>(line), static_cast<int>(offset - *(it - 1)) + 1};
    }

    // Line and column of map cell (r, c): its byte where the loader wrote one, else the column
    // it would have had on its line.
    std::pair<int, int> CellPosition(int r, int c) const {
        if (Written(r, c)) {
            return Position(RowStart(r) + c - 1);
        }
        auto [line, column] = Position(RowStart(r) + Length(r));
        return {line, column + c - Length(r) - 1};
    }

  private:
    const std::string& bytes_;
    std::vector<int> length_;
    std::vector<long> start_;
    std::vector<long> lineStart_{0};
};

class Checker {
  public:
    explicit Checker(const std::string& path) : path_(path) {}

    CheckResult Run();

  private:
    void Add(std::pair<int, int> at, Severity severity, std::string text) {
        result_.diagnostics.push_back(Diagnostic{at.first, at.second, severity, std::move(text)});
    }
    void AddAt(long offset, Severity severity, std::string text) {
        Add(layout_->Position(offset), severity, std::move(text));
    }
    void AddCell(int r, int c, Severity severity, std::string text) {
        Add(layout_->CellPosition(r, c), severity, std::move(text));
    }
    // A finding of a kind that can come many times: listed while its kind has room, else
    // counted for the one finding that tells how many more there are.
    void AddOf(Kind kind, std::pair<int, int> at, Severity severity, std::string text);
    void AddOfAt(Kind kind, long offset, Severity severity, std::string text) {
        AddOf(kind, layout_->Position(offset), severity, std::move(text));
    }
    void AddOfCell(Kind kind, int r, int c, Severity severity, std::string text) {
        AddOf(kind, layout_->CellPosition(r, c), severity, std::move(text));
    }
    void AddUnlisted();
    // The bytes the findings look at: the snapshot, but never past the loader's reach.
    long Scanned() const { return std::min<long>(static_cast<long>(bytes_.size()), kLoaderReach); }
    char MapAt(int r, int c) const { return loaded_->map.At(r, c, "CheckTrack (map index)"); }
    std::string PositionText(int r, int c) const {
        auto [line, column] = layout_->CellPosition(r, c);
        return "line " + std::to_string(line) + ", column " + std::to_string(column);
    }
    // The map row that holds the byte at `offset`, 0 when the loader stored it nowhere.
    int RowOf(long offset) const {
        for (int r = 1; r <= layout_->Lines(); ++r) {
            if (offset >= layout_->RowStart(r) &&
                offset < layout_->RowStart(r) + layout_->Length(r)) {
                return r;
            }
        }
        return 0;
    }
    std::string RowSpan(int r) const {
        const int first = layout_->Position(layout_->RowStart(r)).first;
        const int last = layout_->Position(layout_->RowStart(r) + layout_->Length(r) - 1).first;
        if (first == last) {
            return "line " + std::to_string(first);
        }
        return "lines " + std::to_string(first) + " to " + std::to_string(last);
    }

    void CheckLineEnds();
    void CheckControlBytes();
    void CheckLoaderStop();
    void CheckLineLengths();
    void CheckCharacters();
    void CheckStartAndFinish();
    void Search();
    void TraceRoute(RaceState& searched, GraphicsKernel& graphics);

    std::string path_;
    MemoryFile snapshot_;                // the bytes of the file, read once
    const std::string& bytes_ = snapshot_.bytes;
    std::unique_ptr<RaceState> loaded_ = std::make_unique<RaceState>();
    LineLengths lineLengths_;
    std::unique_ptr<Layout> layout_;
    std::optional<RunTimeError> loadStop_;
    Phase loadPhase_ = Phase::Open;
    bool lineEndsOff_ = false;
    CheckResult result_;
    struct Listing {
        int lines = 0;                   // lines of the file with listed findings of the kind
        int lastLine = 0, onLastLine = 0;
        long unlisted = 0;
        std::pair<int, int> firstUnlisted{0, 0};
        Severity severity = Severity::Warning;
    };
    Listing listing_[static_cast<int>(Kind::Count)];
};

void Checker::AddOf(Kind kind, std::pair<int, int> at, Severity severity, std::string text) {
    Listing& l = listing_[static_cast<int>(kind)];
    const bool newLine = l.lines == 0 || at.first != l.lastLine;
    if (newLine ? l.lines < kListedLines : l.onLastLine < kListedPerLine) {
        if (newLine) {
            ++l.lines;
            l.lastLine = at.first;
            l.onLastLine = 0;
        }
        ++l.onLastLine;
        Add(at, severity, std::move(text));
        return;
    }
    if (l.unlisted == 0 || at < l.firstUnlisted) {
        l.firstUnlisted = at;
    }
    ++l.unlisted;
    l.severity = severity;
}

void Checker::AddUnlisted() {
    for (int k = 0; k < static_cast<int>(Kind::Count); ++k) {
        const Listing& l = listing_[k];
        if (l.unlisted > 0) {
            Add(l.firstUnlisted, l.severity,
                "... and " + Thousands(l.unlisted) + " more " +
                    (l.unlisted == 1 ? kUnlisted[k].first : kUnlisted[k].second) +
                    ", not listed one by one; the first of them is here");
        }
    }
}

CheckResult Checker::Run() {
    loadStop_ = Load(*loaded_, path_, snapshot_, lineLengths_, loadPhase_);
    layout_ = std::make_unique<Layout>(lineLengths_, bytes_);

    const std::optional<std::string> notText =
        NotText(std::string_view(bytes_).substr(0, static_cast<std::size_t>(Scanned())),
                static_cast<long>(bytes_.size()) <= kLoaderReach);
    if (loadPhase_ == Phase::Open) {
        Add({1, 1}, Severity::Error, "the program cannot open the track");
    } else if (notText) {
        // Findings byte by byte would fill a screen and tell nothing more.
        Add({1, 1}, Severity::Error, "this file is not a text track: " + *notText);
    } else {
        if (bytes_.empty() && !loadStop_) {
            Add({1, 1}, Severity::Error,
                "empty file: the loader reads it as one cell holding Ctrl-Z");
        }
        CheckLineEnds();
        CheckControlBytes();
        CheckLoaderStop();
        if (!loadStop_) {
            CheckLineLengths();
            CheckCharacters();
            CheckStartAndFinish();
        }
        AddUnlisted();
    }
    if (loadStop_) {
        result_.end = ProgramEnd::Stop;
        result_.stopOutput = loadStop_->Output();
        result_.exitCode = loadStop_->ExitCode();
        result_.stopCause = TrackStopCause(*loadStop_);
    } else {
        Search();
    }
    std::stable_sort(result_.diagnostics.begin(), result_.diagnostics.end(),
                     [](const Diagnostic& a, const Diagnostic& b) {
                         return a.line != b.line ? a.line < b.line : a.column < b.column;
                     });
    return std::move(result_);
}

// Line ends other than CR LF: the loader ends a line only at CR (or Ctrl-Z) and then skips two
// bytes, whatever they are.
void Checker::CheckLineEnds() {
    const long end = loadStop_ ? Scanned() : layout_->DataEnd();
    long firstLf = -1, firstCr = -1;
    int lfs = 0, crs = 0, all = 0;
    for (long i = 0; i < end; ++i) {
        const bool crlf = bytes_[i] == CR && i + 1 < end && bytes_[i + 1] == LF;
        if (crlf) {
            ++all;
            ++i;
        } else if (bytes_[i] == LF) {
            ++all;
            ++lfs;
            firstLf = firstLf < 0 ? i : firstLf;
        } else if (bytes_[i] == CR) {
            ++all;
            ++crs;
            firstCr = firstCr < 0 ? i : firstCr;
        }
    }
    auto share = [&](int n) {
        return n == all ? std::string(n == 1 ? "the file's only line end"
                                             : "all " + std::to_string(n) + " line ends")
                        : std::to_string(n) + " of " + std::to_string(all) + " line ends";
    };
    if (lfs > 0) {
        lineEndsOff_ = true;
        std::string text =
            "line ends with LF alone (" + share(lfs) + "); the loader ends a line only at CR LF";
        if (int r = RowOf(firstLf); r > 0) {
            text += ", and reads " + RowSpan(r) + " as one row (map row " + std::to_string(r) + ")";
        }
        AddAt(firstLf, Severity::Error, text);
    }
    if (crs > 0) {
        lineEndsOff_ = true;
        std::string text = "line ends with CR alone (" + share(crs) +
                           "); the loader skips the byte after it as the LF";
        if (firstCr + 1 < end && bytes_[firstCr + 1] != CR && bytes_[firstCr + 1] != CtrlZ) {
            text += ", so the first character of the next line, " + Quoted(bytes_[firstCr + 1]) +
                    ", is lost";
        }
        AddAt(firstCr, Severity::Error, text);
    }
}

// Ctrl-Z and NUL bytes. A Ctrl-Z ends a line (and, right after a line end, the data); a NUL is
// the byte that the measuring takes for "nothing here".
void Checker::CheckControlBytes() {
    const long end = loadStop_ ? Scanned() : layout_->DataEnd();
    for (long i = 0; i < end; ++i) {
        if (bytes_[i] == CtrlZ) {
            // The row that the Ctrl-Z ended, if it ended one (it is then the first byte skipped).
            int ended = 0;
            for (int r = 1; r <= layout_->Lines(); ++r) {
                ended = layout_->RowStart(r) + layout_->Length(r) == i ? r : ended;
            }
            std::string text = "Ctrl-Z inside the data: the loader skips it as part of a line end";
            if (ended > 0 && ended < layout_->Lines()) {
                text = "Ctrl-Z inside a line: the loader ends map row " + std::to_string(ended) +
                       " here, skips the Ctrl-Z and the byte after it, and reads the rest as map "
                       "row " +
                       std::to_string(ended + 1);
            }
            AddOfAt(Kind::CtrlZ, i, Severity::Warning, text);
        } else if (bytes_[i] == 0) {
            const int r = RowOf(i);
            const int c = r > 0 ? static_cast<int>(i - layout_->RowStart(r)) + 1 : 0;
            std::string text = "NUL byte: open track, drawn in the colour of the cell before it";
            if (!loadStop_ && r == 1 && c == loaded_->cols + 1) {
                text =
                    "NUL byte in the first line: the measuring takes it for the end of the "
                    "line, and the track is " +
                    Count(loaded_->cols, "column", "columns") + " wide";
            }
            AddOfAt(Kind::Nul, i, Severity::Warning, text);
        }
    }
    if (!loadStop_ && end < static_cast<long>(bytes_.size()) && bytes_[end] == CtrlZ &&
        end + 1 < static_cast<long>(bytes_.size())) {
        const long rest = static_cast<long>(bytes_.size()) - end - 1;
        AddAt(end, Severity::Warning,
              static_cast<long>(bytes_.size()) > kLoaderReach
                  ? std::string("Ctrl-Z after a line end ends the track; the bytes after it are "
                                "not read")
                  : "Ctrl-Z after a line end ends the track; the " + std::to_string(rest) +
                        (rest == 1 ? " byte after it is" : " bytes after it are") + " not read");
    }
    if (loadStop_ && static_cast<long>(bytes_.size()) > kLoaderReach) {
        AddAt(kLoaderReach, Severity::Note,
              "the loader never reads past the first " + Thousands(kLoaderReach) +
                  " bytes of a file: the rest of it is not looked at");
    }
}

// Stops of the loader and the measuring: a line or a line count beyond the grid.
void Checker::CheckLoaderStop() {
    if (!loadStop_) {
        return;
    }
    const std::string stop = "run-time error " + std::to_string(loadStop_->Code());
    const RaceState& s = *loaded_;
    if (loadStop_->Code() != RangeError) {
        Add({1, 1}, Severity::Error,
            "the track cannot be read: " + stop + " at " + loadStop_->Location());
    } else if (loadPhase_ == Phase::Load && s.curCol > kMaxLineLength) {
        AddAt(layout_->RowStart(s.curRow) + kMaxLineLength, Severity::Error,
              "line longer than 101 characters: the loader stops here with " + stop);
    } else if (loadPhase_ == Phase::Load) {
        AddAt(layout_->RowStart(kMaxLines + 1), Severity::Error,
              "more than 101 lines: the loader stops at the first character of line 102 with " +
                  stop);
    } else if (s.rows == 0) {
        AddAt(layout_->RowStart(kMaxLines), Severity::Error,
              "101 lines; at most 100 fit: measuring the track stops with " + stop);
    } else {
        // The column scan ran past column 101: the first or the last line has 101 characters.
        const int r = layout_->Length(layout_->Lines()) >= kMaxLineLength ? layout_->Lines() : 1;
        AddAt(layout_->RowStart(r) + kMaxLineLength - 1, Severity::Error,
              std::string(r == 1 ? "first" : "last") +
                  " line of 101 characters; at most 100 fit: measuring the track stops with " +
                  stop);
    }
}

// Lines of another length than the track's width: the short ones end in empty cells, the long
// ones reach past the map.
void Checker::CheckLineLengths() {
    const RaceState& s = *loaded_;
    if (lineEndsOff_) {
        return;  // the lengths follow from the line ends, which are reported
    }
    const std::string width = Count(s.cols, "column", "columns");
    for (int r = 1; r <= s.rows; ++r) {
        const int length = layout_->Length(r);
        if (length < s.cols && MapAt(r, 1) != CR) {  // an empty line is reported as such
            AddOfAt(Kind::LineLength, layout_->RowStart(r) + length, Severity::Warning,
                  "line shorter than the track's " + width + ": its " +
                      Count(s.cols - length, "missing cell is", "missing cells are") +
                      " open track, drawn in the colour of the cell before");
        } else if (length > s.cols) {
            AddOfAt(Kind::LineLength, layout_->RowStart(r) + s.cols, Severity::Warning,
                  "line longer than the track's " + width +
                      " (the longer of its first and last lines): the " +
                      Count(length - s.cols, "character lies", "characters lie") +
                      " outside the map from here on");
        }
    }
}

// Bytes other than the five track characters, one finding for each byte value at its first
// place; and line ends that the loader stored as cells.
void Checker::CheckCharacters() {
    const RaceState& s = *loaded_;
    struct Seen {
        int row, col, count;
    };
    std::map<unsigned char, Seen> others;
    if (bytes_.empty()) {
        return;  // the one cell is no byte of the file; an empty file is reported as such
    }
    for (int r = 1; r <= s.rows; ++r) {
        for (int c = 1; c <= s.cols; ++c) {
            if (!layout_->Written(r, c)) {
                continue;
            }
            const char ch = MapAt(r, c);
            if (ch == CR && !lineEndsOff_) {
                // A CR is stored only as the first byte of a line: the line was empty.
                const bool alone = layout_->Length(r) <= 2;
                AddOfCell(Kind::EmptyLine, r, c, Severity::Warning,
                        alone ? "empty line: the loader reads its line end as a row of two track "
                                "cells (map row " +
                                    std::to_string(r) + ")"
                              : "empty line: the loader reads its line end as two track cells "
                                "and joins the next line to them (map row " +
                                    std::to_string(r) + ")");
                continue;
            }
            if (ch == WallChar || ch == TrackChar || ch == SecondTrackChar || ch == StartChar ||
                ch == FinishChar || ch == 0 || ch == CR || ch == LF) {
                continue;
            }
            auto [it, fresh] = others.try_emplace(static_cast<unsigned char>(ch), Seen{r, c, 0});
            ++it->second.count;
        }
    }
    // In the order of their first places, so that those listed are the first in the file.
    std::vector<std::pair<unsigned char, Seen>> byPlace(others.begin(), others.end());
    std::stable_sort(byPlace.begin(), byPlace.end(), [](const auto& a, const auto& b) {
        return std::pair(a.second.row, a.second.col) < std::pair(b.second.row, b.second.col);
    });
    for (const auto& [byte, seen] : byPlace) {
        const char ch = static_cast<char>(byte);
        std::string text = Quoted(ch) + " is not a track character (X . : S C): open track, " +
                           "drawn in the colour of the cell before it";
        if (ch == 'x') {
            text += "; a wall is an upper-case 'X'";
        } else if (ch == 's') {
            text += "; the start is an upper-case 'S'";
        } else if (ch == 'c') {
            text += "; a finish is an upper-case 'C'";
        }
        if (seen.count > 1) {
            text += " (" + std::to_string(seen.count) + " times in the map)";
        }
        AddOfCell(Kind::Character, seen.row, seen.col, Severity::Warning, text);
    }
}

void Checker::CheckStartAndFinish() {
    const RaceState& s = *loaded_;
    std::vector<GridPos> finishes, outside, others;
    for (int r = 1; r <= layout_->Lines(); ++r) {
        for (int c = 1; c <= layout_->Length(r); ++c) {
            const char ch = MapAt(r, c);
            const bool inMap = r <= s.rows && c <= s.cols;
            if (ch == StartChar && inMap && (r != s.start.row || c != s.start.col)) {
                others.push_back(GridPos{static_cast<Int16>(r), static_cast<Int16>(c)});
            } else if ((ch == StartChar || ch == FinishChar) && !inMap) {
                outside.push_back(GridPos{static_cast<Int16>(r), static_cast<Int16>(c)});
            } else if (ch == FinishChar) {
                finishes.push_back(GridPos{static_cast<Int16>(r), static_cast<Int16>(c)});
            }
        }
    }
    if (!others.empty()) {
        std::string text = "more than one 'S': the start is the last one, at " +
                           PositionText(s.start.row, s.start.col) + "; this 'S'";
        if (others.size() > 1) {
            text += " and " + std::to_string(others.size() - 1) + " more";
        }
        AddCell(others[0].row, others[0].col, Severity::Warning,
                text + (others.size() > 1 ? " are" : " is") + " open track");
    }
    for (const GridPos& p : outside) {
        AddOfCell(Kind::Outside, p.row, p.col, Severity::Note,
                Quoted(MapAt(p.row, p.col)) + " outside the map (" + Count(s.rows, "row", "rows") +
                    ", " + Count(s.cols, "column", "columns") + "): the program never looks here");
    }
    if (s.start.row == 0) {
        Add({1, 1}, Severity::Error,
            "no start 'S' in the map: the program draws the map and stops with run-time error "
            "201");
    } else if (s.start.row == 1 || s.start.col == 1) {
        AddCell(s.start.row, s.start.col, Severity::Error,
                std::string("the start is on the map's first ") +
                    (s.start.row == 1 ? "row" : "column") +
                    ": the search looks past the map's edge here and stops with run-time error "
                    "201 in its first round");
    }
    if (finishes.empty()) {
        Add({1, 1}, Severity::Error, "no finish 'C' in the map: the search can never end on one");
    }
    // Moves land on rows 1..rows-1 and columns 1..cols-1 only.
    std::vector<GridPos> lastRow, lastCol;
    for (const GridPos& p : finishes) {
        if (p.row == s.rows) {
            lastRow.push_back(p);
        } else if (p.col == s.cols) {
            lastCol.push_back(p);
        }
    }
    auto unreachable = [&](const std::vector<GridPos>& cells, const char* where) {
        if (cells.empty()) {
            return;
        }
        std::string text = std::string("finish on the map's last ") + where +
                           ": no move can land there, since moves end before the last row and "
                           "the last column";
        if (cells.size() > 1) {
            text += " (" + std::to_string(cells.size()) + " such cells)";
        }
        AddCell(cells[0].row, cells[0].col, Severity::Warning, text);
    };
    unreachable(lastRow, "row");
    unreachable(lastCol, "column");
}

// The rest of the run on a state of its own, as the driver runs it: the map drawn on an
// in-memory screen, the start seeded, the search, the trace. How it ends is the result.
void Checker::Search() {
    auto searched = std::make_unique<RaceState>();
    RaceState& s = *searched;
    s.map = loaded_->map;
    s.rows = loaded_->rows;
    s.cols = loaded_->cols;
    s.cellSize = loaded_->cellSize;
    s.start = loaded_->start;
    s.crashNext = 1;
    s.finish = s.start;
    HeadlessAdapter screen;
    GraphicsKernel graphics(&screen);
    graphics.InitGraph(s.graphDriver, s.graphMode, DriverDirectory);
    if (loaded_->start.row != 0) {
        result_.searchedShortest = true;
        if (std::optional<ExactRoute> exact = FindExactRoute(*loaded_)) {
            result_.shortest = exact->moves;
        }
    }
    try {
        DrawMap(s, graphics);
        SeedStart(s);
        result_.searchEnd = SearchRoute(s);
        if (result_.searchEnd == SearchEnd::FinishExpanded) {
            TraceRoute(s, graphics);
        } else if (result_.shortest) {
            // The program traces the exact route instead, and writes exactly its moves.
            result_.end = ProgramEnd::RouteWritten;
            result_.route = *result_.shortest;
            result_.exitCode = 0;
        } else {
            throw NoRouteHalt();
        }
    } catch (const RunTimeError& e) {
        result_.end = ProgramEnd::Stop;
        result_.stopOutput = e.Output();
        result_.exitCode = e.ExitCode();
        result_.stopCause = TrackStopCause(e);
        const bool edge = s.curRow == 1 || s.curCol == 1;
        const bool atStart = s.curRow == s.start.row && s.curCol == s.start.col;
        if (std::string_view(e.Location()).starts_with("HasOpenNeighbour") && edge && !atStart) {
            AddCell(s.curRow, s.curCol, Severity::Error,
                    std::string("the search reaches this cell on the map's first ") +
                        (s.curRow == 1 ? "row" : "column") +
                        " and stops with run-time error 201 when it looks past the map's edge");
        }
    } catch (const NoRouteHalt& h) {
        result_.end = ProgramEnd::NoRoute;
        result_.stopOutput = h.Output();
        result_.exitCode = h.ExitCode();
        result_.stopCause = TrackStopCause(h);
    }
}

namespace {

// "vx,vy" CR LF lines, as the trace writes them.
std::vector<Move> ParseRoute(const std::string& text) {
    std::vector<Move> moves;
    std::istringstream in(text);
    std::string line;
    while (std::getline(in, line)) {
        int vx = 0, vy = 0;
        if (std::sscanf(line.c_str(), "%d,%d", &vx, &vy) == 2) {
            moves.push_back(Move{static_cast<Int16>(vx), static_cast<Int16>(vy)});
        }
    }
    return moves;
}

}  // namespace

// The route that the trace finds: the program's own trace, run with the left button held until
// it has written the route or stands still, into a route file that lives in memory.
void Checker::TraceRoute(RaceState& s, GraphicsKernel& graphics) {
    MemoryFile written;
    AssignMemory(s.textFile, written);
    Rewrite(s.textFile, "CheckTrack (route file in memory)");
    s.curRow = s.finish.row;
    s.curCol = s.finish.col;
    TraceOnceMouse mouse(s.textFile, s.curRow, s.curCol);
    Platform platform{graphics, mouse};
    TraceLoop(s, platform);
    if (mouse.StoodStill()) {
        result_.end = ProgramEnd::TraceStandsStill;
        result_.exitCode = 0;
        AddCell(s.curRow, s.curCol, Severity::Error,
                "the trace back from the finish stands still here: after the crash restore "
                "this cell's velocity is 0,0, and the route is never written");
        return;
    }
    result_.route = ParseRoute(written.bytes);
    result_.end = ProgramEnd::RouteWritten;
    result_.exitCode = 0;
}

std::string SeverityName(Severity severity) {
    switch (severity) {
        case Severity::Error:
            return "error";
        case Severity::Warning:
            return "warning";
        case Severity::Note:
            break;
    }
    return "note";
}

std::string MoveCount(std::size_t n) {
    return std::to_string(n) + (n == 1 ? " move" : " moves");
}

std::string WithoutLineEnd(std::string text) {
    while (!text.empty() && (text.back() == LF || text.back() == CR)) {
        text.pop_back();
    }
    return text;
}

}  // namespace

CheckResult CheckTrack(const std::string& path) {
    return Checker(path).Run();
}

std::string FormatMoves(const std::vector<Move>& moves) {
    std::string out;
    for (const Move& m : moves) {
        if (!out.empty()) {
            out += ' ';
        }
        out += std::to_string(m.vx);
        out += ',';
        out += std::to_string(m.vy);
    }
    return out;
}

std::string FormatCheck(const std::string& name, const CheckResult& result) {
    std::ostringstream out;
    for (const Diagnostic& d : result.diagnostics) {
        out << name << ':' << d.line << ':' << d.column << ": " << SeverityName(d.severity) << ": "
            << d.text << '\n';
    }
    std::string shortest;
    if (result.searchedShortest) {
        shortest = result.shortest ? "shortest possible " + std::to_string(result.shortest->size())
                                   : "no route exists at all under the move rules";
    }
    auto withShortest = [&](std::string text) {
        return shortest.empty() ? text : text + "; " + shortest;
    };
    switch (result.end) {
        case ProgramEnd::RouteWritten: {
            std::string text = "route of " + MoveCount(result.route.size());
            text += result.searchEnd == SearchEnd::FinishExpanded
                        ? ", found by the search"
                        : std::string(", the exact route, since the search gives up (") +
                              GiveUpReason(result.searchEnd) + ")";
            out << name << ": " << withShortest(text) << '\n';
            out << name << ": route: " << FormatMoves(result.route) << '\n';
            break;
        }
        case ProgramEnd::TraceStandsStill:
            out << name << ": "
                << withShortest(
                       "no route written: the search ends, but the trace stands still "
                       "short of the start")
                << '\n';
            break;
        case ProgramEnd::NoRoute:
        case ProgramEnd::Stop: {
            std::string text = "no route: the program ends with \"" +
                               WithoutLineEnd(result.stopOutput) + "\" (exit code " +
                               std::to_string(result.exitCode) + ")";
            if (result.end == ProgramEnd::Stop && !result.stopCause.empty()) {
                text += ": " + result.stopCause;
            }
            out << name << ": " << withShortest(text) << '\n';
            break;
        }
    }
    if (result.shortest) {
        out << name << ": shortest: " << FormatMoves(*result.shortest) << '\n';
    }
    return out.str();
}

}  // namespace gridrace
