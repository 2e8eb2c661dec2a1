/*
 * Points standard output and error at /dev/null and back, keeping duplicates of the real ones
 * meanwhile.
 */
#include "system/quiet_output.h"

#include <fcntl.h>
#include <unistd.h>

#include <csignal>
#include <cstdio>

namespace vemo {
namespace {

volatile std::sig_atomic_t gRealStandardError = STDERR_FILENO;

}  // namespace

QuietOutput::QuietOutput() {
  // Text buffered earlier still reaches the real outputs.
  std::fflush(nullptr);
  int devNull = ::open("/dev/null", O_WRONLY | O_CLOEXEC);
  if (devNull < 0) return;
  // From 3 up, so a copy never takes a standard descriptor's number.
  savedOut_ = ::fcntl(STDOUT_FILENO, F_DUPFD_CLOEXEC, 3);
  savedErr_ = ::fcntl(STDERR_FILENO, F_DUPFD_CLOEXEC, 3);
  // Set before the redirection, for a signal handler running in between.
  if (savedErr_ >= 0) gRealStandardError = savedErr_;
  if (savedOut_ >= 0) ::dup2(devNull, STDOUT_FILENO);
  if (savedErr_ >= 0) ::dup2(devNull, STDERR_FILENO);
  ::close(devNull);
}

QuietOutput::~QuietOutput() {
  std::fflush(nullptr);  // whatever the library left in stdio buffers goes to /dev/null too
  if (savedOut_ >= 0) {
    ::dup2(savedOut_, STDOUT_FILENO);
    ::close(savedOut_);
  }
  if (savedErr_ >= 0) {
    ::dup2(savedErr_, STDERR_FILENO);
    // Switched back before the saved copy is closed.
    gRealStandardError = STDERR_FILENO;
    ::close(savedErr_);
  }
}

int realStandardError() { return gRealStandardError; }

}  // namespace vemo
