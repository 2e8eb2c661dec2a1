#include "system/output_file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <csignal>
#include <cstdint>
#include <optional>
#include <random>
#include <vector>

#include "system/files.h"
#include "system/signal_hold.h"

namespace vemo {
namespace {

// The program the signal handlers finish or drop, while one is open.
OutputFile* volatile gOpenOutput = nullptr;

// The path up to and with its last "/", or nothing.
std::string folderPart(const std::string& path) {
  const std::size_t slash = path.rfind('/');
  return slash == std::string::npos ? std::string() : path.substr(0, slash + 1);
}

// The file a path ends at, symbolic links followed; for a link to nothing,
// the file that opening it for writing would create. Nothing for a loop of
// links.
std::optional<std::string> followLinks(std::string path) {
  for (int hop = 0; hop < 40; ++hop) {
    struct stat info;
    if (::lstat(path.c_str(), &info) != 0 || !S_ISLNK(info.st_mode)) return path;
    std::vector<char> target(static_cast<std::size_t>(info.st_size) + 256);
    const ssize_t size = ::readlink(path.c_str(), target.data(), target.size());
    if (size < 0 || static_cast<std::size_t>(size) == target.size()) return std::nullopt;
    std::string link(target.data(), static_cast<std::size_t>(size));
    path = link.starts_with('/') ? link : folderPart(path) + link;
  }
  return std::nullopt;
}

// Six letters that no other run is likely to pick at the same moment.
std::string uniqueSuffix() {
  static std::mt19937_64 random(std::random_device{}() ^ static_cast<std::uint64_t>(::getpid()));
  static const char kLetters[] = "abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789";
  std::string suffix(6, 'x');
  for (char& c : suffix) c = kLetters[random() % (sizeof kLetters - 1)];
  return suffix;
}

// Another name for the next try, changed in place (no memory is taken: this
// runs in a signal handler too).
void nextName(std::string& name, int attempt) {
  name[name.size() - 1 - static_cast<std::size_t>(attempt % 6)] = "qwertyuiopasdfghjklzxcvbnm"[attempt % 26];
}

mode_t creationMode() {
  const mode_t mask = ::umask(0);
  ::umask(mask);
  return 0666 & ~mask;
}

}  // namespace

bool OutputFile::create(const std::string& path) {
  errno = 0;
  if (createAt(path, false)) return true;
  error_ = errno ? errno : EIO;
  return false;
}

bool OutputFile::createUnseen(const std::string& path) { return createAt(path, true); }

bool OutputFile::createAt(const std::string& path, bool unseenOnly) {
  std::optional<std::string> target = followLinks(path);
  if (!target) {
    if (!errno) errno = ELOOP;
    return false;
  }
  final_ = *target;
  struct stat existing;
  const bool exists = ::stat(final_.c_str(), &existing) == 0;
  if (exists && S_ISDIR(existing.st_mode)) {
    errno = EISDIR;
    return false;
  }
  if (exists && !S_ISREG(existing.st_mode)) {
    if (unseenOnly) return false;
    // A FIFO or a device: written as it is, as a program always was. The
    // open may wait for a FIFO's reader, so no signal is held off here.
    kind_ = Kind::kDirect;
    regular_ = false;
    fd_ = ::open(final_.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC | O_NOCTTY, 0666);
    if (fd_ < 0) return false;
    publish(true);
    return true;
  }
  if (exists) {
    // The previous program must be one that could be written over.
    const int probe = ::open(final_.c_str(), O_WRONLY | O_CLOEXEC | O_NOCTTY);
    if (probe < 0) return false;
    ::close(probe);
  }
  const std::size_t slash = final_.rfind('/');
  const std::string folder = final_.substr(0, slash == std::string::npos ? 0 : slash + 1);
  const std::string name = final_.substr(folder.size());
  if (openBeside(folder, name, exists ? &existing : nullptr, unseenOnly)) return true;
  if (!exists || unseenOnly) return false;  // with the reason the folder gave
  // No file can be made in the folder, but the program itself can be
  // written: in place, as before.
  SignalHold hold;
  fd_ = ::open(final_.c_str(), O_WRONLY | O_TRUNC | O_CLOEXEC | O_NOCTTY);
  if (fd_ < 0) return false;
  kind_ = Kind::kDirect;
  regular_ = true;
  publish(true);
  return true;
}

bool OutputFile::openBeside(const std::string& folder, const std::string& name, const struct stat* existing,
                            bool unseenOnly) {
  SignalHold hold;  // no signal between the file's making and its publishing
  const std::string hidden = folder + "." + name + ".";
  fd_ = -1;
  if (::access("/proc/self/fd", X_OK) == 0)
    fd_ = ::open(folder.empty() ? "." : folder.c_str(), O_TMPFILE | O_WRONLY | O_CLOEXEC, 0666);
  if (fd_ >= 0) {
    kind_ = Kind::kUnnamed;
    unnamedPath_ = "/proc/self/fd/" + std::to_string(fd_);
    temporary_ = hidden + uniqueSuffix();
  } else if (unseenOnly) {
    return false;
  } else {
    std::string pattern = hidden + "XXXXXX";
    fd_ = ::mkostemp(pattern.data(), O_CLOEXEC);
    if (fd_ < 0) return false;
    kind_ = Kind::kTemporary;
    named_ = true;
    temporary_ = pattern;
    ::fchmod(fd_, creationMode());
  }
  if (existing) {
    // The new program takes the place of the old one, with its rights.
    ::fchmod(fd_, existing->st_mode & 07777);
    if (::fchown(fd_, existing->st_uid, existing->st_gid) != 0) {
      // Only the owner's own group or a privileged user can keep it: the
      // program is then the user's, as any file the user makes.
    }
  }
  regular_ = true;
  publish(true);
  return true;
}

OutputFile::~OutputFile() {
  if (fd_ >= 0) drop();
}

void OutputFile::writeZerosAhead(ZerosAhead::Reach reach) {
  if (fd_ < 0 || kind_ == Kind::kDirect || zeros_ || handedOnBytes() > 0) return;
  zeros_.emplace(fd_, std::move(reach));
}

void OutputFile::endZerosAhead() {
  if (!zeros_) return;
  zeros_->stop();
  zerosReached_ = zeros_->reached();
  zeros_.reset();
}

bool OutputFile::deliver(const char* bytes, std::size_t size) {
  endZerosAhead();
  if (regular_) room_.before(fd_, handedOnBytes(), size);
  if (writeAll(fd_, bytes, size)) return true;
  drop();
  return false;
}

bool OutputFile::deliverPieces(const iovec* pieces, std::size_t count) {
  endZerosAhead();
  if (regular_) {
    std::uint64_t size = 0;
    for (std::size_t k = 0; k < count; ++k) size += pieces[k].iov_len;
    room_.before(fd_, handedOnBytes(), size);
  }
  if (writeAll(fd_, pieces, count, handedOnBytes(), kBlockSize)) return true;
  drop();
  return false;
}

bool OutputFile::finish() {
  flush();
  endZerosAhead();
  if (failed()) return false;
  room_.giveBack(fd_, handedOnBytes());
  // Zeros past the program's end would be read as part of it.
  if (zerosReached_ > handedOnBytes() && ::ftruncate(fd_, static_cast<off_t>(handedOnBytes())) != 0) {
    drop();
    return false;
  }
  SignalHold hold;
  publish(false);
  return putInPlace();
}

void OutputFile::publish(bool open) {
  std::atomic_signal_fence(std::memory_order_seq_cst);
  gOpenOutput = open ? this : nullptr;
  std::atomic_signal_fence(std::memory_order_seq_cst);
}

// Async-signal-safe: only system calls, and no memory taken.
bool OutputFile::putInPlace() {
  bool done = true;
  if (kind_ == Kind::kUnnamed) {
    for (int attempt = 0; !named_; ++attempt) {
      if (::linkat(AT_FDCWD, unnamedPath_.c_str(), AT_FDCWD, temporary_.c_str(), AT_SYMLINK_FOLLOW) == 0) {
        named_ = true;
      } else if (errno != EEXIST || attempt == 100) {
        done = false;
        break;
      } else {
        nextName(temporary_, attempt);
      }
    }
  }
  if (::close(fd_) != 0) done = false;
  fd_ = -1;
  if (done && named_ && ::rename(temporary_.c_str(), final_.c_str()) == 0) named_ = false;
  if (named_) {
    ::unlink(temporary_.c_str());
    named_ = false;
    done = false;
  }
  if (!done && kind_ == Kind::kDirect && regular_) ::unlink(final_.c_str());
  return done;
}

void OutputFile::drop() {
  endZerosAhead();
  SignalHold hold;
  publish(false);
  ::close(fd_);
  fd_ = -1;
  if (named_) ::unlink(temporary_.c_str());
  named_ = false;
  // An incomplete program never switches the laser off: none is left.
  if (kind_ == Kind::kDirect && regular_) ::unlink(final_.c_str());
}

void OutputFile::dropOnSignal() {
  OutputFile* open = gOpenOutput;
  if (!open) return;
  gOpenOutput = nullptr;
  ::close(open->fd_);
  open->fd_ = -1;
  if (open->named_) ::unlink(open->temporary_.c_str());
  open->named_ = false;
  if (open->kind_ == Kind::kDirect && open->regular_) ::unlink(open->final_.c_str());
}

}  // namespace vemo
