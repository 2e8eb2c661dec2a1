// The console of a run: text to standard output at once, every line ended
// with CR LF (also when standard output is a file or a pipe), and the key
// wait at the end.
#pragma once

#include <string_view>

namespace vemo {

// Writes bytes to standard output straight away (no buffering of ours); a
// console that has gone away is ignored.
void consoleWrite(std::string_view bytes);
// Writes one console line: the text followed by CR LF.
void consoleLine(std::string_view text);

// Clears the visible window and homes the cursor; writes nothing when
// standard output is not a terminal.
void clearConsole();

// Whether waitForKey() waits: standard input and standard output are both
// terminals. No key can arrive otherwise, or nobody sees the prompt.
bool keyWaitAhead();

// Waits for one key press, polling every 25 ms; returns at once unless
// keyWaitAhead().
void waitForKey();

// Puts the terminal back as the key wait found it, if the wait changed it.
// Async-signal-safe: the signal handlers call it.
void restoreTerminal();

}  // namespace vemo
