/*
 * Packs the screen's palette indices into 4-bit rows and has libpng write them with the default
 * palette. Each failure sets `error` and returns false. The stream closes itself on every return,
 * while the libpng structs are destroyed by hand on each path.
 */
#include "platform/png/screenshot.hpp"

#include <png.h>

#include <cerrno>
#include <csetjmp>
#include <cstdio>
#include <cstring>
#include <memory>

#include "platform/os_file.hpp"

namespace gridrace {

namespace {

// unique_ptr calls this only for a stream that is not null.
struct FileCloser {
    void operator()(std::FILE* f) const { std::fclose(f); }
};

}  // namespace

bool WriteScreenshot(const Screen& screen, const std::string& path, std::string& error,
                     const char* what) {
    std::unique_ptr<std::FILE, FileCloser> file(OpenStream(path.c_str(), "wb"));
    if (!file) {
        error = std::string("cannot write ") + what + " '" + path + "': " + std::strerror(errno);
        return false;
    }
    png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
    png_infop info = png ? png_create_info_struct(png) : nullptr;
    if (png == nullptr || info == nullptr) {
        // Accepts a null `png`, and frees it when only the info struct could not be made.
        png_destroy_write_struct(&png, nullptr);
        error = std::string("cannot write ") + what + " '" + path + "': out of memory";
        return false;
    }
    // Rows packed two pixels a byte, made before libpng may jump back here.
    static png_byte packed[ScreenHeight][ScreenWidth / 2];
    for (int y = 0; y < ScreenHeight; ++y) {
        for (int x = 0; x < ScreenWidth; x += 2) {
            // The left pixel takes the high half: indices 2 and 13 make 0x2D.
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

    // libpng reports an error by jumping back here, where setjmp then returns a second time, with
    // a value other than 0. The calls that write must therefore come after this point.
    if (setjmp(png_jmpbuf(png))) {
        png_destroy_write_struct(&png, &info);
        error = std::string("cannot write ") + what + " '" + path + "'";
        return false;
    }
    png_init_io(png, file.get());
    png_set_IHDR(png, info, ScreenWidth, ScreenHeight, 4, PNG_COLOR_TYPE_PALETTE,
                 PNG_INTERLACE_NONE, PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
    png_set_PLTE(png, info, palette, 16);
    png_set_rows(png, info, rows);
    png_write_png(png, info, PNG_TRANSFORM_IDENTITY, nullptr);
    png_destroy_write_struct(&png, &info);
    // Buffered bytes may reach the disk only now, so a full disk can show up here although libpng
    // finished without an error.
    if (std::fflush(file.get()) != 0 || std::ferror(file.get())) {
        error = std::string("cannot write ") + what + " '" + path + "': " + std::strerror(errno);
        return false;
    }
    return true;
}

}  // namespace gridrace
