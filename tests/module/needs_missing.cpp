// Test fixture: a window module that needs a library the loader cannot find, as the real one
// does where SDL2 is not installed.
extern "C" int gridrace_test_no_entry();

extern "C" int gridrace_test_needs_missing() {
    return gridrace_test_no_entry();
}
