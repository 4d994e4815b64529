// Test fixture: a shared library that is no window module (it has no entry point). The other
// fixture needs it and is loaded where it cannot be found.
extern "C" int gridrace_test_no_entry() {
    return 0;
}
