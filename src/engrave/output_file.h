// Buffered writing of the machine program.
//
// Bytes are gathered in one large buffer and written in big blocks. The
// buffer keeps track of where its last whole line ends, so that a run
// aborted by the keyboard interrupt leaves a file of whole lines; a failed
// write or close removes the incomplete file and ends the run with the
// file I/O error.
#pragma once

#include <atomic>
#include <cstddef>
#include <cstring>
#include <memory>
#include <string>
#include <string_view>

namespace vemo {

// Collects program bytes and hands them on in blocks.
class ProgramBuffer {
 public:
  static constexpr std::size_t kBlockSize = std::size_t{1} << 20;

  ProgramBuffer();
  virtual ~ProgramBuffer() = default;
  ProgramBuffer(const ProgramBuffer&) = delete;
  ProgramBuffer& operator=(const ProgramBuffer&) = delete;

  // Room for at least `size` more bytes at the returned pointer; commit()
  // the end of what was written there.
  char* reserve(std::size_t size) {
    if (static_cast<std::size_t>(capacityEnd_ - end_) < size) makeRoom(size);
    return end_;
  }
  void commit(char* newEnd) { end_ = newEnd; }

  void append(std::string_view bytes) {
    char* at = reserve(bytes.size());
    if (!bytes.empty()) std::memcpy(at, bytes.data(), bytes.size());
    commit(at + bytes.size());
  }

  // Everything appended so far ends with a line feed.
  // The release order keeps the bytes ahead of the count for the interrupt
  // handler, which runs on this same thread.
  void markWholeLines() { wholeLines_.store(static_cast<std::size_t>(end_ - data_), std::memory_order_release); }

  // Hands on everything appended so far.
  void flush();

 protected:
  // Takes a block of whole lines, or the last bytes at the end.
  virtual void deliver(const char* bytes, std::size_t size) = 0;

  const char* data() const { return data_; }
  std::size_t wholeLineBytes() const { return wholeLines_.load(std::memory_order_acquire); }

 private:
  void makeRoom(std::size_t size);

  // Left uninitialised: pages are only taken as the program fills them.
  std::unique_ptr<char[]> storage_;
  std::size_t capacity_;
  char* data_;
  char* end_;
  char* capacityEnd_;
  std::atomic<std::size_t> wholeLines_{0};
};

// A buffer whose bytes stay in memory, for tests and checks.
class StringProgram final : public ProgramBuffer {
 public:
  ~StringProgram() override = default;
  const std::string& text() {
    flush();
    return text_;
  }

 protected:
  void deliver(const char* bytes, std::size_t size) override { text_.append(bytes, size); }

 private:
  std::string text_;
};

// The machine-program file.
class OutputFile final : public ProgramBuffer {
 public:
  // Creates or empties the file; on failure the run ends with "file not
  // found" at the output check line.
  explicit OutputFile(std::string path);
  // A file that was not closed is incomplete (the run failed on the way):
  // it is removed, since it never switches the laser off.
  ~OutputFile() override;

  // Writes what is left and closes the file; a failure removes the file and
  // ends the run with the file I/O error.
  void close();

 protected:
  void deliver(const char* bytes, std::size_t size) override;

 private:
  static void closeOnAbort();
  void abandon();
  [[noreturn]] void failWrite();

  std::string path_;
  int fd_ = -1;
};

}  // namespace vemo
