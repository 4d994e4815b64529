#include "platform/png/screenshot.hpp"

#include <png.h>

#include <cerrno>
#include <csetjmp>
#include <cstdio>
#include <cstring>

#include "platform/os_file.hpp"

namespace gridrace {

namespace {

// libpng's own handlers write a line of their own on standard error: the caller says what
// failed, once.
void FailQuietly(png_structp png, png_const_charp) {
    png_longjmp(png, 1);
}
void WarnQuietly(png_structp, png_const_charp) {}

std::string CannotWrite(const char* what, const std::string& path, int error) {
    std::string line = std::string("cannot write ") + what + " '" + path + "'";
    return error != 0 ? line + ": " + std::strerror(error) : line;
}

// Writes `screen` as a PNG to `file`, and flushes it. False with `error` set (for `what` at
// `path`) when it cannot.
bool WritePng(const Screen& screen, std::FILE* file, const std::string& path, const char* what,
              std::string& error) {
    png_structp png =
        png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, FailQuietly, WarnQuietly);
    png_infop info = png ? png_create_info_struct(png) : nullptr;
    if (png == nullptr || info == nullptr) {
        png_destroy_write_struct(&png, nullptr);
        error = std::string("cannot write ") + what + " '" + path + "': out of memory";
        return false;
    }
    // Rows packed two pixels a byte, made before libpng may jump back here.
    static png_byte packed[ScreenHeight][ScreenWidth / 2];
    for (int y = 0; y < ScreenHeight; ++y) {
        for (int x = 0; x < ScreenWidth; x += 2) {
            packed[y][x / 2] = static_cast<png_byte>((screen.pixels[y][x] << 4) |
                                                     (screen.pixels[y][x + 1] & 0x0F));
        }
    }
    png_bytep rows[ScreenHeight];
    for (int y = 0; y < ScreenHeight; ++y) {
        rows[y] = packed[y];
    }
    png_color palette[16];
    for (int i = 0; i < 16; ++i) {
        palette[i] = png_color{DefaultPalette[i].r, DefaultPalette[i].g, DefaultPalette[i].b};
    }

    errno = 0;
    if (setjmp(png_jmpbuf(png))) {
        // A failed write leaves its reason in errno (a full disk, a file-size limit).
        const int reason = errno;
        png_destroy_write_struct(&png, &info);
        error = CannotWrite(what, path, reason);
        return false;
    }
    png_init_io(png, file);
    png_set_IHDR(png, info, ScreenWidth, ScreenHeight, 4, PNG_COLOR_TYPE_PALETTE,
                 PNG_INTERLACE_NONE, PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
    png_set_PLTE(png, info, palette, 16);
    png_set_rows(png, info, rows);
    png_write_png(png, info, PNG_TRANSFORM_IDENTITY, nullptr);
    png_destroy_write_struct(&png, &info);
    if (std::fflush(file) != 0 || std::ferror(file)) {
        error = CannotWrite(what, path, errno);
        return false;
    }
    return true;
}

// `path` with its file name turned into a hidden name of its own, `n` telling one try from the
// next: "dir/.frame-0001.png.part", "dir/.frame-0001.png.part1", ...
std::string PartName(const std::string& path, int n) {
    const std::size_t slash = path.find_last_of('/');
    const std::size_t name = slash == std::string::npos ? 0 : slash + 1;
    return path.substr(0, name) + "." + path.substr(name) + ".part" +
           (n > 0 ? std::to_string(n) : std::string());
}

}  // namespace

bool WriteScreenshot(const Screen& screen, const std::string& path, std::string& error,
                     const char* what) {
    std::FILE* file = OpenStream(path.c_str(), "wb");
    if (file == nullptr) {
        error = CannotWrite(what, path, errno);
        return false;
    }
    const bool written = WritePng(screen, file, path, what, error);
    std::fclose(file);
    return written;
}

bool WriteScreenshotWhole(const Screen& screen, const std::string& path, std::string& error,
                          const char* what) {
    // A name that nothing has yet: one left behind by a run that was killed, or taken by a run
    // beside this one, is not touched.
    constexpr int kMostTries = 100;
    std::string part;
    std::FILE* file = nullptr;
    for (int n = 0; file == nullptr && n < kMostTries; ++n) {
        part = PartName(path, n);
        file = CreateNewStream(part.c_str());
        if (file == nullptr && errno != EEXIST) {
            break;
        }
    }
    if (file == nullptr) {
        error = CannotWrite(what, path, errno);
        return false;
    }
    bool written = WritePng(screen, file, path, what, error);
    if (std::fclose(file) != 0 && written) {
        error = CannotWrite(what, path, errno);
        written = false;
    }
    if (written && !RenameReplacing(part.c_str(), path.c_str())) {
        error = CannotWrite(what, path, errno);
        written = false;
    }
    if (!written) {
        RemoveFileNamed(part.c_str());
    }
    return written;
}

}  // namespace gridrace
