// Loaded before the converter (LD_PRELOAD) by the tests: open() with
// O_TMPFILE fails as on a file system that has no files without a name, so
// that the converter builds its program under a hidden temporary name.
#include <dlfcn.h>
#include <fcntl.h>

#include <cerrno>
#include <cstdarg>

namespace {

using OpenFunction = int (*)(const char*, int, ...);

int openUnlessUnnamed(const char* real, const char* name, int flags, std::va_list arguments) {
  if ((flags & O_TMPFILE) == O_TMPFILE) {
    errno = EOPNOTSUPP;
    return -1;
  }
  const mode_t mode = (flags & O_CREAT) ? va_arg(arguments, mode_t) : 0;
  auto next = reinterpret_cast<OpenFunction>(::dlsym(RTLD_NEXT, real));
  return next(name, flags, mode);
}

}  // namespace

extern "C" int open(const char* name, int flags, ...) {
  std::va_list arguments;
  va_start(arguments, flags);
  const int fd = openUnlessUnnamed("open", name, flags, arguments);
  va_end(arguments);
  return fd;
}

extern "C" int open64(const char* name, int flags, ...) {
  std::va_list arguments;
  va_start(arguments, flags);
  const int fd = openUnlessUnnamed("open64", name, flags, arguments);
  va_end(arguments);
  return fd;
}
