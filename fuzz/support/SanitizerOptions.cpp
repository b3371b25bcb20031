// The sanitizer options every fuzz target starts with; ASAN_OPTIONS still overrides them.
// ASan's default quarantine (256 MiB) keeps every freed block away from reuse for hundreds of
// executions of these small inputs, so each execution allocates on cold pages: the page faults
// and recycling took more time than the code under test. 64 MiB still holds many executions'
// worth of freed memory for use-after-free reports.
extern "C" const char* __asan_default_options() {
    return "quarantine_size_mb=64";
}
