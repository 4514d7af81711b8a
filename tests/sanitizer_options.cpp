// Out-of-memory paths are tested: the sanitizer's allocator answers null
// instead of ending the test program.
extern "C" const char* __asan_default_options() {
    return "allocator_may_return_null=1";
}

// fontconfig keeps its start-up allocations to the end of the process.
extern "C" const char* __lsan_default_suppressions() {
    return "leak:libfontconfig.so\n";
}
