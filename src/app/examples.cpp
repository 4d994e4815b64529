/*
 * Finds the example tracks by listing a folder whose place relative to the program is fixed at
 * build time. Nothing is cached, and both lookup and listing go through ExampleNames, so they
 * accept and show the same names.
 */
#include "app/examples.hpp"

#include <algorithm>
#include <filesystem>
#include <system_error>

#include "platform/os_file.hpp"

#ifndef GRIDRACE_EXAMPLES_PATH
#error "GRIDRACE_EXAMPLES_PATH: the examples' folder relative to the program's folder"
#endif

namespace gridrace {

namespace fs = std::filesystem;

std::string ExamplesFolder() {
    const std::string program = ProgramFile();
    if (program.empty()) {
        return std::string();
    }
    // lexically_normal folds ".." by text alone, without following links on the disk.
    return (fs::path(program).parent_path() / GRIDRACE_EXAMPLES_PATH).lexically_normal().string();
}

std::vector<std::string> ExampleNames(const std::string& folder) {
    std::vector<std::string> names;
    std::error_code failed;
    // The error_code forms report failure without throwing: a missing or unreadable folder ends
    // the loop, and the names found so far are returned.
    for (fs::directory_iterator it(folder, failed), end; !failed && it != end;
         it.increment(failed)) {
        std::error_code missing;
        if (fs::is_regular_file(it->path() / "mapa11.txt", missing)) {
            names.push_back(it->path().filename().string());
        }
    }
    std::sort(names.begin(), names.end());
    return names;
}

std::optional<std::string> ExampleTrack(const std::string& folder, const std::string& name) {
    const std::vector<std::string> names = ExampleNames(folder);
    if (std::find(names.begin(), names.end(), name) == names.end()) {
        return std::nullopt;
    }
    return (fs::path(folder) / name / "mapa11.txt").string();
}

std::string ExampleListing(const std::string& folder) {
    std::string text = "Examples in " + folder + ":\n";
    for (const std::string& name : ExampleNames(folder)) {
        text += "  " + name + "\n";
    }
    text += "Run one with: gridrace --example NAME [--drive | --watch | --shortest]\n";
    return text;
}

}  // namespace gridrace
