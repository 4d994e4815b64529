// The window module, loaded at run time from its place relative to the program's own file.
#include <dlfcn.h>

#include <filesystem>
#include <string_view>
#include <system_error>

#include "platform/window/window_module.hpp"

#ifndef GRIDRACE_WINDOW_MODULE_PATH
#error "GRIDRACE_WINDOW_MODULE_PATH: the module's path relative to the program's folder"
#endif

namespace gridrace {

namespace {

// The loader's message, without the module's path in front when it starts with it: the line
// names the module already.
std::string LoaderError(const std::string& module) {
    const char* what = ::dlerror();
    std::string_view text = what != nullptr ? what : "unknown error";
    if (text.starts_with(module + ": ")) {
        text.remove_prefix(module.size() + 2);
    }
    return std::string(text);
}

}  // namespace

const WindowModule* FindWindowModule(std::string& error) {
    // The program's own file, symbolic links resolved, wherever it was installed or built.
    std::error_code failed;
    std::filesystem::path program = std::filesystem::read_symlink("/proc/self/exe", failed);
    if (failed) {
        error = "cannot find the program's own file: " + failed.message();
        return nullptr;
    }
    const std::string module =
        (program.parent_path() / GRIDRACE_WINDOW_MODULE_PATH).lexically_normal().string();
    auto fail = [&](const std::string& why) -> const WindowModule* {
        error = "cannot load the window module " + module + ": " + why;
        return nullptr;
    };
    // Kept loaded for the rest of the process: the window's objects live in it.
    void* handle = ::dlopen(module.c_str(), RTLD_LAZY | RTLD_LOCAL);
    if (handle == nullptr) {
        return fail(LoaderError(module));
    }
    using Entry = const WindowModule* (*)();
    auto entry = reinterpret_cast<Entry>(::dlsym(handle, WindowModuleEntry));
    if (entry == nullptr) {
        return fail(LoaderError(module));
    }
    const WindowModule* table = entry();
    if (table == nullptr || table->version != WindowModuleVersion) {
        return fail("it belongs to another version of gridrace");
    }
    error.clear();
    return table;
}

}  // namespace gridrace
