// The picture file as the image library reads it, watched so that a
// damaged picture is refused in every format and no reader runs for ever.
//
// - Only regular files are read: a device (/dev/zero), a FIFO or a socket
//   never ends, and some readers would read it for ever. The file is opened
//   without waiting, so that a FIFO without a writer cannot hang the open.
// - Every read is counted: reads that came up short, that started at or
//   past the end, that found nothing; seeks past the end; and the library's
//   messages during the load.
// - A reader that keeps reading at the end, or asks for far more bytes than
//   the file could justify, is stopped. Where the code between the library's
//   entry and the read callback is C++ only (the library's own readers,
//   OpenEXR), by an exception out of the callback at the first read the
//   format's rule counts as damage: no reader decodes what is not there.
//   Where C libraries sit in between (libjpeg, libpng, libtiff, openjp2,
//   jxrlib, LibRaw), every later read finds the file ended, which they
//   handle.
// - A picture whose header claims more pixel data than the file holds is
//   refused before the library takes memory for it.
// - After the load, a rule of the format's tells whether the picture is
//   damaged: for most formats any sign of running out of file, for the
//   readers that read in blocks only the signs a whole file never shows.
#pragma once

#include <FreeImage.h>

#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

namespace vemo {

class PictureFile {
 public:
  explicit PictureFile(const std::string& path);
  ~PictureFile();
  PictureFile(const PictureFile&) = delete;
  PictureFile& operator=(const PictureFile&) = delete;

  // A regular file, open for reading.
  bool regular() const { return file_ != nullptr; }
  // Why it is not: the system's error number on opening it (0 when it
  // opened), or a file of another kind.
  int openError() const { return openError_; }
  bool otherKind() const { return otherKind_; }

  // The format from the file's contents, else from the name; FIF_UNKNOWN
  // when neither tells.
  FREE_IMAGE_FORMAT detectFormat(const std::string& path);

  // Loads the picture; nothing when it cannot be loaded or is damaged. The
  // caller owns the bitmap.
  FIBITMAP* load(FREE_IMAGE_FORMAT format, int flags);

  // The file's first bytes (up to 4096).
  const std::string& head() const { return head_; }

  // Reads `size` bytes at `offset`, outside any load; false past the end.
  bool readAt(std::uint64_t offset, std::uint8_t* buffer, std::size_t size) const;
  // The file's size as the readers are shown it.
  std::uint64_t size() const { return static_cast<std::uint64_t>(size_); }

 private:
  struct Counts {
    unsigned long shortReads = 0;  // fewer items than asked
    unsigned long emptyReads = 0;  // no item at all
    unsigned long readsAtEnd = 0;  // started at or past the end
    unsigned long seeksPastEnd = 0;
    unsigned long long bytesAsked = 0;
    bool ranAway = false;          // kept reading at the end, or asked for too much
    bool stoppedAtDamage = false;  // stopped at the first read the rule counts as damage
  };

  static unsigned DLL_CALLCONV read(void* buffer, unsigned size, unsigned count, fi_handle handle);
  static unsigned DLL_CALLCONV write(void*, unsigned, unsigned, fi_handle) { return 0; }
  static int DLL_CALLCONV seek(fi_handle handle, long offset, int origin);
  static long DLL_CALLCONV tell(fi_handle handle);

  void prepare(FREE_IMAGE_FORMAT format);
  unsigned fatalSignals(FREE_IMAGE_FORMAT format) const;
  bool firstIconIsPng() const;
  unsigned targaType() const;
  bool packetsComplete(FREE_IMAGE_FORMAT format) const;
  bool holdsClaimedPixels(FREE_IMAGE_FORMAT format) const;
  bool damaged(FREE_IMAGE_FORMAT format) const;
  [[noreturn]] void stopReader(bool ranAway);

  std::FILE* file_ = nullptr;
  int openError_ = 0;
  bool otherKind_ = false;
  long size_ = 0;         // the end the readers are shown
  bool riffCut_ = false;  // a WebP file shorter than its RIFF header says
  long position_ = 0;
  bool mayThrow_ = false;  // the reader is C++ code that can be unwound
  unsigned fatal_ = 0;     // the read signals that end the reading
  unsigned long long byteBudget_ = 0;
  Counts counts_;
  std::vector<std::string> messages_;
  std::string head_;  // the first bytes of the file
};

}  // namespace vemo
