// Reading back the PNG files that the program writes, for the tests that compare pictures.
#pragma once

#include <png.h>

#include <csetjmp>
#include <cstdio>
#include <memory>
#include <string>
#include <vector>

#include "platform/graphics.hpp"
#include "screen_support.hpp"

namespace gridrace::test {

// When ReadPng refuses an image for its size or colour type, the header fields and the palette are
// filled all the same, and the pixels stay black.
struct DecodedPng {
    std::string error;  // empty when decoded
    png_uint_32 width = 0, height = 0;
    int bitDepth = 0, colourType = 0;
    std::vector<Rgb> palette;
    std::unique_ptr<Screen> indices = BlackScreen();
};

// Reads a 640 x 480 palette image, one index per pixel.
inline DecodedPng ReadPng(const std::string& path) {
    DecodedPng out;
    std::FILE* file = std::fopen(path.c_str(), "rb");
    if (file == nullptr) {
        out.error = "cannot open " + path;
        return out;
    }
    // With null handlers libpng prints its own message and jumps to the png_jmpbuf target on an
    // error.
    png_structp png = png_create_read_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
    png_infop info = png_create_info_struct(png);
    png_bytep rows[ScreenHeight];
    for (int y = 0; y < ScreenHeight; ++y) {
        // The rows point into the screen itself, so decoding needs no copy afterwards.
        rows[y] = out.indices->pixels[y];
    }
    // Set before the first read, because a later libpng error lands here.
    if (setjmp(png_jmpbuf(png))) {
        png_destroy_read_struct(&png, &info, nullptr);
        std::fclose(file);
        out.error = "libpng cannot decode " + path;
        return out;
    }
    png_init_io(png, file);
    png_read_info(png, info);
    png_get_IHDR(png, info, &out.width, &out.height, &out.bitDepth, &out.colourType, nullptr,
                 nullptr, nullptr);
    png_colorp colours = nullptr;
    int count = 0;
    if (png_get_PLTE(png, info, &colours, &count) != 0) {
        for (int i = 0; i < count; ++i) {
            // Copied now: the colours belong to libpng and go with the read structure.
            out.palette.push_back(Rgb{colours[i].red, colours[i].green, colours[i].blue});
        }
    }
    // The row table fits just this size; a larger image would write past it.
    if (out.width == ScreenWidth && out.height == ScreenHeight &&
        out.colourType == PNG_COLOR_TYPE_PALETTE) {
        // Must precede the update call. A 4-bit row of 320 bytes becomes 640, while bitDepth keeps
        // the 4 from the header.
        png_set_packing(png);  // one byte per index
        png_read_update_info(png, info);
        png_read_image(png, rows);
        png_read_end(png, nullptr);
    } else {
        out.error = "not a 640 x 480 palette image";
    }
    png_destroy_read_struct(&png, &info, nullptr);
    std::fclose(file);
    return out;
}

}  // namespace gridrace::test
