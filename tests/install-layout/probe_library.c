/* A stand-in signature library that says which copy of it was loaded. */
__attribute__((visibility("default"))) const char* probe_where(void) { return PROBE_WHERE; }
