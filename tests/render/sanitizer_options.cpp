// Under the address sanitizer, the GL tests leave leak checking off: Mesa's software driver
// keeps a few allocations for the life of the process, in a module unloaded before the check.
#if defined(__SANITIZE_ADDRESS__)
extern "C" const char* __asan_default_options() { return "detect_leaks=0"; }
#endif
