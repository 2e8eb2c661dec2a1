#include "convert/signals.h"

#include <unistd.h>

#include <csignal>
#include <vector>

#include "convert/console.h"
#include "convert/run_end.h"
#include "system/files.h"
#include "system/output_file.h"
#include "system/quiet_output.h"

namespace vemo {
namespace {

// Every signal whose default action ends the process, but for the faults of
// the program itself (left to their usual report) and the two that cannot
// be caught. SIGXFSZ is ignored instead: beyond a file-size limit the write
// fails and is reported.
std::vector<int> endingSignals() {
  std::vector<int> signals = {SIGHUP,  SIGQUIT,   SIGPIPE, SIGALRM, SIGTERM, SIGUSR1,  SIGUSR2,
                              SIGXCPU, SIGVTALRM, SIGPROF, SIGPOLL, SIGPWR,  SIGSTKFLT};
  for (int realTime = SIGRTMIN; realTime <= SIGRTMAX; ++realTime) signals.push_back(realTime);
  return signals;
}

extern "C" void onInterrupt(int) {
  OutputFile::dropOnSignal();
  restoreTerminal();
  writeAll(realStandardError(), kInterruptReport.data(), kInterruptReport.size());
  ::_exit(kInterruptStatus);
}

extern "C" void onEndingSignal(int signalNumber, siginfo_t* info, void*) {
  // A console that has gone away (standard output a pipe whose reader
  // left) is no reason to stop: the write fails and the run goes on.
  if (signalNumber == SIGPIPE && info && info->si_code == SI_USER && info->si_pid == ::getpid()) return;
  OutputFile::dropOnSignal();
  restoreTerminal();
  // The signal is blocked while its handler runs: with the default action
  // back in place it ends the process as usual once the handler returns.
  struct sigaction usual {};
  usual.sa_handler = SIG_DFL;
  sigemptyset(&usual.sa_mask);
  ::sigaction(signalNumber, &usual, nullptr);
  ::raise(signalNumber);
}

}  // namespace

void installSignalHandlers() {
  const std::vector<int> ending = endingSignals();
  // No handler runs inside another.
  sigset_t handled;
  sigemptyset(&handled);
  sigaddset(&handled, SIGINT);
  for (int signalNumber : ending) sigaddset(&handled, signalNumber);

  auto catchUnlessIgnored = [&handled](int signalNumber, struct sigaction action) {
    struct sigaction current {};
    ::sigaction(signalNumber, nullptr, &current);
    if (current.sa_handler == SIG_IGN) return;  // e.g. started with nohup
    action.sa_mask = handled;
    ::sigaction(signalNumber, &action, nullptr);
  };
  struct sigaction interrupt {};
  interrupt.sa_handler = onInterrupt;
  catchUnlessIgnored(SIGINT, interrupt);
  struct sigaction end {};
  end.sa_sigaction = onEndingSignal;
  end.sa_flags = SA_SIGINFO;
  for (int signalNumber : ending) catchUnlessIgnored(signalNumber, end);
  std::signal(SIGXFSZ, SIG_IGN);
}

}  // namespace vemo
