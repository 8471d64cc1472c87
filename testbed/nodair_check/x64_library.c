/* A 64-bit library for the start-up check's tests: something to export. */
__declspec(dllexport) int x64_library_answer(void) { return 42; }
