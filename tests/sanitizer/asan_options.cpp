// Defaults of the sanitized integration tests. Leaks are recorded with full
// stacks, as the toolkit's libraries have no frame pointers: the
// suppressions can then name the library that leaked, and a leak of ours
// still shows where it was allocated.
extern "C" const char* __asan_default_options() { return "fast_unwind_on_malloc=0"; }
