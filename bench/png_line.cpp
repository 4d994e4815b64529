// The yardstick for the start-up time of gridrace --version (bench/whole_run.sh): a C++ program
// that links libpng and the C++ run-time, as gridrace does, and prints one line.
#include <png.h>

#include <iostream>

int main() {
    std::cout << "libpng " << png_get_libpng_ver(nullptr) << '\n';
}
