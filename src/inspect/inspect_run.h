// vemo-inspect PROGRAM.nc [IMAGE]: what a machine program burns, how long
// it takes, and, with the artwork, whether it burns what the artwork shows.
#pragma once

namespace vemo::inspect {

enum ExitStatus : int {
  kPassed = 0,             // read (and, with IMAGE, no pixel differs)
  kMismatch = 1,           // the check found pixels that differ
  kUsageOrUnreadable = 2,  // wrong command line, or the program cannot be read
  kMalformed = 3,          // the program is not in the converter's dialect
  kArtworkUnusable = 4,    // the image or Vemo.cfg cannot be read or used
  kPictureFailed = 5,      // a picture cannot be written
  kOutOfMemory = 6,        // memory ran out
};

int runInspect(int argc, const char* const* argv);

}  // namespace vemo::inspect
