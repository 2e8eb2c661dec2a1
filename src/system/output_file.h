// The machine-program file.
//
// A program is built where nobody sees it and put in place only once it is
// complete and closed without error, so that a failure (a full disk, a
// file-size limit, memory running out, a signal, another run writing the
// same program) never leaves a cut-off program under its name and never
// touches the previous one; the last run to finish wins whole. The file is
// made in the folder of the final name, as a file without a name where the
// file system offers one (nothing is left behind even when the process is
// killed), else under a hidden temporary name; a symbolic link is followed,
// so that its target is replaced and the link stays.
//
// An existing program that is not a regular file (a FIFO, a device) is
// written directly; so is an existing file in a folder where no file can be
// made beside it.
//
// A program can be made before it is known whether it will be written (as
// soon as the picture's size is known), where that can be seen by nobody:
// as a file without a name, for a program that is a regular file or none
// yet. Zeros can be written into it ahead of the program (ZerosAhead).
#pragma once

#include <sys/stat.h>

#include <optional>
#include <string>

#include "system/program_buffer.h"
#include "system/room_ahead.h"
#include "system/zeros_ahead.h"

namespace vemo {

class OutputFile final : public ProgramBuffer {
 public:
  OutputFile() = default;
  // Drops a program that was started and not finished.
  ~OutputFile() override;

  // Prepares the program at `path`; false when it cannot be created there
  // (a missing folder, an existing file that cannot be written, a folder of
  // that name). Nothing is changed then.
  bool create(const std::string& path);
  // Why create() failed: the system's error number.
  int createError() const { return error_; }

  // Prepares the program at `path` as create() does, where it can be a
  // file without a name; false, with nothing made or changed, where it
  // cannot (create() then tells why, or makes it another way). Never waits
  // for a FIFO's reader.
  bool createUnseen(const std::string& path);
  bool isOpen() const { return fd_ >= 0; }

  // Starts writing zeros ahead of the program, as far as `reach` says,
  // into a file this run made; they end before the program's first bytes
  // are written, and what the program does not cover is cut off when it
  // is finished.
  void writeZerosAhead(ZerosAhead::Reach reach);
  // Ends them at once; the file holds what was written.
  void endZerosAhead();

  // Writes what is left, closes the file and puts it in place; false when a
  // write, the close or the move failed: the program is then dropped and the
  // previous one stays.
  bool finish();

  // For a signal that ends the run (the keyboard interrupt among them),
  // from its handler: the open program is dropped and the previous one
  // stays. Async-signal-safe; never waits for a stalled output.
  static void dropOnSignal();

 protected:
  bool deliver(const char* bytes, std::size_t size) override;
  bool deliverPieces(const iovec* pieces, std::size_t count) override;

 private:
  enum class Kind {
    kUnnamed,    // a file without a name, linked under `temporary_` when done
    kTemporary,  // a file under the hidden name `temporary_`
    kDirect,     // the final file itself (a FIFO, a device, or in place)
  };

  bool createAt(const std::string& path, bool unseenOnly);
  bool openBeside(const std::string& folder, const std::string& name, const struct stat* existing, bool unseenOnly);
  bool putInPlace();
  void drop();
  void publish(bool open);

  Kind kind_ = Kind::kDirect;
  bool regular_ = false;     // the open file is a regular one (its offset can be asked)
  bool named_ = false;       // `temporary_` names the file on disk
  std::string final_;        // where the program goes, links followed
  std::string temporary_;    // the hidden name beside it
  std::string unnamedPath_;  // the file without a name, as /proc shows it
  int fd_ = -1;
  int error_ = 0;
  RoomAhead room_;  // for a regular file
  std::optional<ZerosAhead> zeros_;
  std::uint64_t zerosReached_ = 0;  // the file holds zeros this far, from its start
};

}  // namespace vemo
