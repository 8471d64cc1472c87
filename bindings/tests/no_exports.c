/* A library under Orvomath's SONAME without its exports, for the bindings'
 * checks of what they load. */
int orvo_not_the_library(void) { return 0; }
