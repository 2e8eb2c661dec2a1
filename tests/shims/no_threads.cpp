// Loaded before the programs (LD_PRELOAD) by the tests: no thread can be
// started, as where the process limit or the memory for thread stacks has
// run out.
#include <pthread.h>

#include <cerrno>

extern "C" int pthread_create(pthread_t*, const pthread_attr_t*, void* (*)(void*), void*) { return EAGAIN; }
