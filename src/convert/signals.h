// The signals that end a run from outside.
#pragma once

namespace vemo {

// Catches the keyboard interrupt (abort report 9) and the signals that end
// a process: a program being written is dropped and the previous one
// stays, and the terminal is never left in key-wait mode. Signals that the
// run was started with ignored stay ignored.
void installSignalHandlers();

}  // namespace vemo
