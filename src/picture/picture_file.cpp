#include "picture/picture_file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>

#include "picture/image_library.h"
#include "picture/packet_walks.h"
#include "picture/pixel_claims.h"

namespace vemo {
namespace {

// Thrown out of the read callback to stop a reader; never leaves load().
struct ReaderStopped {};

// Reads at or past the end after which a reader counts as running away: no
// whole file makes more than three, a cut file that a reader handles well
// one or a few.
constexpr unsigned long kMostReadsAtEnd = 1024;
// Bytes a load may ask for: room for readers that ask in blocks far larger
// than small files (1 MiB at a time) or read parts twice, and small enough
// to stop one going round in circles within seconds.
constexpr unsigned long long kBudgetSlack = 64ull << 20;
constexpr unsigned long long kBudgetPerByte = 16;

constexpr unsigned kShort = 1;  // a read came up short
constexpr unsigned kAtEnd = 2;  // a read started at or past the end, or found nothing

bool startsWith(const std::string& text, const char* prefix) {
  return text.compare(0, std::strlen(prefix), prefix) == 0;
}

// Formats whose reading between the library's entry and the read callback
// runs through C++ code only (the library's own readers; OpenEXR, which
// reports its own errors by exceptions), so that an exception from the
// callback unwinds C++ frames only.
bool readerIsCppOnly(FREE_IMAGE_FORMAT format) {
  switch (format) {
    case FIF_JPEG:   // libjpeg
    case FIF_PNG:    // libpng
    case FIF_TIFF:   // libtiff
    case FIF_FAXG3:  // libtiff
    case FIF_J2K:    // openjp2
    case FIF_JP2:    // openjp2
    case FIF_JXR:    // jxrlib
    case FIF_RAW:    // LibRaw, which has catch blocks of its own
    case FIF_ICO:    // decided by the file: a PNG icon goes to libpng
      return false;
    default:
      return true;
  }
}

}  // namespace

PictureFile::PictureFile(const std::string& path) {
  // Without waiting: opening a FIFO that has no writer would wait for ever.
  int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK | O_NOCTTY);
  if (fd < 0) {
    openError_ = errno;
    return;
  }
  struct stat info;
  if (::fstat(fd, &info) != 0 || !S_ISREG(info.st_mode)) {
    otherKind_ = true;
    ::close(fd);
    return;
  }
  const int flags = ::fcntl(fd, F_GETFL);
  if (flags >= 0) ::fcntl(fd, F_SETFL, flags & ~O_NONBLOCK);
  file_ = ::fdopen(fd, "rb");
  if (!file_) {
    openError_ = errno;
    ::close(fd);
    return;
  }
  size_ = static_cast<long>(info.st_size);
  // Enough for every header whose claims are checked before a load, a
  // netpbm header's comments included.
  char head[4096];
  const std::size_t got = std::fread(head, 1, sizeof head, file_);
  head_.assign(head, got);
  std::rewind(file_);
  // A WebP file says how long it is: libwebp refuses one with bytes after
  // that end, so the reader is shown the file only up to there; one
  // shorter than it says is cut.
  if (got >= 12 && std::memcmp(head, "RIFF", 4) == 0 && std::memcmp(head + 8, "WEBP", 4) == 0) {
    const auto* u = reinterpret_cast<const unsigned char*>(head);
    const long riff = 8 + static_cast<long>(u[4] | u[5] << 8 | u[6] << 16 | static_cast<unsigned long>(u[7]) << 24);
    if (riff < size_)
      size_ = riff;
    else if (riff > size_)
      riffCut_ = true;
  }
}

PictureFile::~PictureFile() {
  if (file_) std::fclose(file_);
}

// Whether the first icon of an ICO file is PNG-compressed: the library
// hands those to libpng, with this file's callbacks.
bool PictureFile::firstIconIsPng() const {
  unsigned char entry[16], signature[8];
  if (std::fseek(file_, 6, SEEK_SET) != 0 || std::fread(entry, 1, 16, file_) != 16) return false;
  const long offset =
      static_cast<long>(entry[12] | entry[13] << 8 | entry[14] << 16 | static_cast<unsigned long>(entry[15]) << 24);
  if (offset < 0 || std::fseek(file_, offset, SEEK_SET) != 0 || std::fread(signature, 1, 8, file_) != 8) return false;
  return std::memcmp(signature, "\x89PNG\r\n\x1a\n", 8) == 0;
}

bool PictureFile::readAt(std::uint64_t offset, std::uint8_t* buffer, std::size_t size) const {
  if (!file_ || offset > static_cast<std::uint64_t>(size_) || size > static_cast<std::uint64_t>(size_) - offset)
    return false;
  return std::fseek(file_, static_cast<long>(offset), SEEK_SET) == 0 && std::fread(buffer, 1, size, file_) == size;
}

unsigned PictureFile::targaType() const { return head_.size() > 2 ? static_cast<unsigned char>(head_[2]) : 0; }

// The read signals that the format's rule counts as damage, so that a
// reader of C++ code is stopped at the first of them. The readers that
// read in blocks come up short at the end of every whole file.
unsigned PictureFile::fatalSignals(FREE_IMAGE_FORMAT format) const {
  switch (format) {
    case FIF_JPEG:
    case FIF_PCX:
    case FIF_J2K:
      return kAtEnd;
    case FIF_JP2:
      return 0;
    case FIF_TARGA:
      return targaType() >= 9 && targaType() <= 11 ? kAtEnd : kShort | kAtEnd;
    default:
      return kShort | kAtEnd;
  }
}

void PictureFile::prepare(FREE_IMAGE_FORMAT format) {
  std::rewind(file_);
  position_ = 0;
  counts_ = Counts{};
  messages_.clear();
  mayThrow_ = readerIsCppOnly(format) || (format == FIF_ICO && !firstIconIsPng());
  fatal_ = fatalSignals(format);
  std::rewind(file_);
  byteBudget_ = kBudgetSlack + kBudgetPerByte * static_cast<unsigned long long>(size_);
}

void PictureFile::stopReader(bool ranAway) {
  if (ranAway)
    counts_.ranAway = true;
  else
    counts_.stoppedAtDamage = true;
  throw ReaderStopped{};
}

unsigned DLL_CALLCONV PictureFile::read(void* buffer, unsigned size, unsigned count, fi_handle handle) {
  auto* self = static_cast<PictureFile*>(handle);
  Counts& c = self->counts_;
  const unsigned long long asked = static_cast<unsigned long long>(size) * count;
  c.bytesAsked += asked;
  if (asked == 0) return 0;
  if (self->position_ >= self->size_) {
    ++c.readsAtEnd;
    if (self->mayThrow_ && (self->fatal_ & kAtEnd)) self->stopReader(false);
  }
  if (c.ranAway || c.readsAtEnd > kMostReadsAtEnd || c.bytesAsked > self->byteBudget_) {
    if (self->mayThrow_) self->stopReader(true);
    c.ranAway = true;  // C code above: the file has ended for it, and the result is refused
    return 0;
  }
  // Bytes, so that the position stays known without asking the system.
  const long left = self->size_ - self->position_;
  const auto want = static_cast<std::size_t>(left <= 0 ? 0 : std::min<unsigned long long>(asked, left));
  const std::size_t got = want ? std::fread(buffer, 1, want, self->file_) : 0;
  self->position_ += static_cast<long>(got);
  const auto items = static_cast<unsigned>(got / size);
  if (items < count) {
    ++c.shortReads;
    if (items == 0) ++c.emptyReads;
    // The rule refuses this file: a reader of C++ code is stopped now,
    // before it decodes what is not there.
    if (self->mayThrow_ && (self->fatal_ & (items == 0 ? kShort | kAtEnd : kShort))) self->stopReader(false);
  }
  return items;
}

int DLL_CALLCONV PictureFile::seek(fi_handle handle, long offset, int origin) {
  auto* self = static_cast<PictureFile*>(handle);
  const int result = origin == SEEK_END ? std::fseek(self->file_, self->size_ + offset, SEEK_SET)
                                        : std::fseek(self->file_, offset, origin);
  self->position_ = std::ftell(self->file_);
  if (self->position_ > self->size_) ++self->counts_.seeksPastEnd;
  return result;
}

long DLL_CALLCONV PictureFile::tell(fi_handle handle) { return static_cast<PictureFile*>(handle)->position_; }

FREE_IMAGE_FORMAT PictureFile::detectFormat(const std::string& path) {
  FREE_IMAGE_FORMAT format = FIF_UNKNOWN;
  if (file_) {
    prepare(FIF_UNKNOWN);
    mayThrow_ = false;
    FreeImageIO io{&PictureFile::read, &PictureFile::write, &PictureFile::seek, &PictureFile::tell};
    format = imageLibrary().GetFileTypeFromHandle(&io, static_cast<fi_handle>(this), 0);
  }
  if (format == FIF_UNKNOWN) format = imageLibrary().GetFIFFromFilename(path.c_str());
  return format;
}

// TGA and PCX run-length packets are checked before the library decodes
// them: it reads them ahead in blocks and decodes a cut file's stale rest.
bool PictureFile::packetsComplete(FREE_IMAGE_FORMAT format) const {
  if (format == FIF_TARGA && targaType() >= 9 && targaType() <= 11) return targaPacketsComplete(file_, size_);
  if (format == FIF_PCX) return pcxPacketsComplete(file_, size_);
  if (format == FIF_XPM) return xpmPixelsComplete(file_);
  return true;
}

// Whether the file is long enough for the pixels its header claims, where
// the format's claim follows from the header.
bool PictureFile::holdsClaimedPixels(FREE_IMAGE_FORMAT format) const {
  const std::optional<std::uint64_t> least = leastFileBytes(format, head_);
  return !least || *least <= static_cast<std::uint64_t>(size_);
}

FIBITMAP* PictureFile::load(FREE_IMAGE_FORMAT format, int flags) {
  if (!file_ || riffCut_ || !holdsClaimedPixels(format)) return nullptr;
  if (!(flags & FIF_LOAD_NOPIXELS) && !packetsComplete(format)) return nullptr;
  prepare(format);
  FreeImageIO io{&PictureFile::read, &PictureFile::write, &PictureFile::seek, &PictureFile::tell};
  FIBITMAP* bitmap = nullptr;
  {
    LibraryMessages collecting(messages_);
    try {
      bitmap = imageLibrary().LoadFromHandle(format, &io, static_cast<fi_handle>(this), flags);
    } catch (const ReaderStopped&) {
      bitmap = nullptr;  // what the stopped reader had taken stays taken: the run ends soon
    }
  }
  if (bitmap && (counts_.stoppedAtDamage || counts_.ranAway || damaged(format))) {
    imageLibrary().Unload(bitmap);
    bitmap = nullptr;
  }
  return bitmap;
}

// The signals that no whole file of the format shows.
bool PictureFile::damaged(FREE_IMAGE_FORMAT format) const {
  const Counts& c = counts_;
  const bool anyMessage = !messages_.empty();
  switch (format) {
    case FIF_JPEG:
      // libjpeg reads blocks of 4096 bytes, the last one short in every
      // file; at the end it makes up an end marker and warns.
      if (c.emptyReads > 0 || c.readsAtEnd > 0) return true;
      for (const std::string& m : messages_)
        if (startsWith(m, "Premature end of JPEG file") || startsWith(m, "Corrupt JPEG data")) return true;
      return false;
    case FIF_PNG:
      // libpng refuses every file cut short itself; its warnings (an odd
      // colour profile) are no damage.
      return c.shortReads > 0 || c.readsAtEnd > 0 || c.seeksPastEnd > 0;
    case FIF_TARGA:
      if (targaType() >= 9 && targaType() <= 11) return c.readsAtEnd > 0 || c.emptyReads > 0 || anyMessage;
      return c.shortReads > 0 || c.readsAtEnd > 0 || anyMessage;
    case FIF_PCX:
      return c.readsAtEnd > 0 || c.emptyReads > 0 || c.seeksPastEnd > 0 || anyMessage;
    case FIF_J2K:
      // openjp2 asks for 1 MiB at a time.
      return c.emptyReads > 0 || c.readsAtEnd > 0 || c.seeksPastEnd > 0 || anyMessage;
    case FIF_JP2:
      // openjp2 reads JP2 boxes up to the end of every file and warns about
      // bytes after the last; cut files it refuses itself.
      return c.seeksPastEnd > 0;
    default:
      return c.shortReads > 0 || c.readsAtEnd > 0 || c.seeksPastEnd > 0 || anyMessage;
  }
}

}  // namespace vemo

// A reader stopped at damage leaves what it had taken: the leak checker of a
// sanitized build is told that memory the library took is no fault of the
// run's. Memory the run takes itself is still checked.
#if defined(__SANITIZE_ADDRESS__)
#define VEMO_LEAKS_CHECKED 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
#define VEMO_LEAKS_CHECKED 1
#endif
#endif
#ifdef VEMO_LEAKS_CHECKED
extern "C" const char* __lsan_default_suppressions() { return "leak:libfreeimage.so\n"; }
extern "C" const char* __lsan_default_options() { return "print_suppressions=0"; }
#endif
