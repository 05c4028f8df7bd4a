// Leaks of system libraries that the suite cannot free, reported by LeakSanitizer when a
// test program ends. Built into every test program; unused without the sanitizer.
// fontconfig keeps its configuration for the life of the process (Qt's text layout loads it).
extern "C" const char* __lsan_default_suppressions() { return "leak:libfontconfig.so\n"; }
