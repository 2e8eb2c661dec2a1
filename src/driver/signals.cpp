#include "driver/signals.h"

#include <csignal>

#include <unistd.h>

#include "driver/console.h"
#include "driver/run_end.h"
#include "engrave/files.h"
#include "engrave/output_file.h"
#include "engrave/quiet_output.h"

namespace vemo {
namespace {

extern "C" void onInterrupt(int) {
  OutputFile::keepWholeLinesOnInterrupt();
  restoreTerminal();
  writeAll(realStandardError(), kInterruptReport.data(), kInterruptReport.size());
  ::_exit(kInterruptStatus);
}

extern "C" void onTermination(int signalNumber) {
  restoreTerminal();
  // The signal is blocked while its handler runs: with the default action
  // back in place it ends the process as usual once the handler returns.
  std::signal(signalNumber, SIG_DFL);
  std::raise(signalNumber);
}

void catchUnlessIgnored(int signalNumber, void (*handler)(int)) {
  struct sigaction current {};
  ::sigaction(signalNumber, nullptr, &current);
  if (current.sa_handler == SIG_IGN) return;  // e.g. started with nohup
  struct sigaction action {};
  action.sa_handler = handler;
  sigemptyset(&action.sa_mask);
  for (int blocked : {SIGINT, SIGTERM, SIGHUP, SIGQUIT}) sigaddset(&action.sa_mask, blocked);
  ::sigaction(signalNumber, &action, nullptr);
}

}  // namespace

void installSignalHandlers() {
  catchUnlessIgnored(SIGINT, onInterrupt);
  for (int ending : {SIGTERM, SIGHUP, SIGQUIT}) catchUnlessIgnored(ending, onTermination);
  // Beyond a file-size limit the write fails and is reported, instead of
  // the process being killed with a half-written program on disk.
  std::signal(SIGXFSZ, SIG_IGN);
}

}  // namespace vemo
