// The signals that end a process unless it catches them, for the tests of
// what a run leaves when one arrives.
#pragma once

#include <csignal>
#include <ostream>
#include <vector>

namespace vemo::testing {

struct SignalCase {
  const char* name;
  int signalNumber;
  friend void PrintTo(const SignalCase& c, std::ostream* os) { *os << c.name; }
};

// Every signal whose default action ends the process, but for the faults of
// a program itself and SIGINT (the keyboard interrupt, which has a report
// of its own); SIGKILL last, which cannot be caught.
inline const std::vector<SignalCase>& endingSignals() {
  static const std::vector<SignalCase> signals = {
      {"Term", SIGTERM},         {"Hangup", SIGHUP},     {"Quit", SIGQUIT},          {"Pipe", SIGPIPE},
      {"Alarm", SIGALRM},        {"User1", SIGUSR1},     {"User2", SIGUSR2},         {"CpuTime", SIGXCPU},
      {"Virtual", SIGVTALRM},    {"Profile", SIGPROF},   {"Poll", SIGPOLL},          {"Power", SIGPWR},
      {"StackFault", SIGSTKFLT}, {"RealTime", SIGRTMIN}, {"LastRealTime", SIGRTMAX}, {"Kill", SIGKILL},
  };
  return signals;
}

}  // namespace vemo::testing
