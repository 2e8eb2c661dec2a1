// The signals that end a run from outside.
#pragma once

namespace vemo {

// Catches the keyboard interrupt (abort report 9; a program being written
// is closed holding its whole lines) and the signals that end a process,
// so that the terminal is never left in key-wait mode. Signals that the
// run was started with ignored stay ignored.
void installSignalHandlers();

}  // namespace vemo
