/* Returns 42 from a symbol that stays exported under hidden default visibility. */
__attribute__((visibility("default"))) int probe_answer(void) { return 42; }
