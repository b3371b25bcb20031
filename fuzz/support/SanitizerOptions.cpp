// The sanitizer options every fuzz target starts with; ASAN_OPTIONS still overrides them.
// ASan's default quarantine (256 MiB) keeps every freed block away from reuse for hundreds of
// executions of these small inputs, so each execution allocates on cold pages: the page faults
// and recycling took more time than the code under test. An execution of the export targets
// frees 0.3 to 2.5 MB, so 8 MiB still holds several executions' freed memory for use-after-free
// reports, and keeps what is reused warm in the cache.
// An export allocates a few thousand blocks per execution, and recording the call stack of
// each allocation and release took a tenth of the time. A report still shows where the bad
// access happened; to see where the block was allocated and freed, run the input again with
// ASAN_OPTIONS=malloc_context_size=30.
extern "C" const char* __asan_default_options() {
    return "quarantine_size_mb=8:malloc_context_size=0";
}
