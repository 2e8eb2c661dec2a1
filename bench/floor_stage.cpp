/*
 * Loads a picture through FreeImage, reduces it to one bit per pixel, then writes a file of filler
 * bytes of the requested length. Any failing step ends the run with status 1.
 */
#include "floor_stage.h"

#include <FreeImage.h>

#include <algorithm>
#include <vector>

#include <fcntl.h>
#include <unistd.h>

#include "engrave/program_buffer.h"

namespace vemo::bench {

int runFloor(const char* imagePath, const char* outputPath, std::uint64_t bytes) {
  FreeImage_Initialise(FALSE);
  FREE_IMAGE_FORMAT format = FreeImage_GetFileType(imagePath, 0);
  if (format == FIF_UNKNOWN) format = FreeImage_GetFIFFromFilename(imagePath);
  FIBITMAP* loaded = FreeImage_Load(format, imagePath, format == FIF_JPEG ? JPEG_ACCURATE : 0);
  if (!loaded) return 1;
  FreeImage_FlipVertical(loaded);
  FIBITMAP* oneBit = FreeImage_Threshold(loaded, 127);
  if (!oneBit) return 1;
  (void)FreeImage_GetWidth(oneBit);
  (void)FreeImage_GetHeight(oneBit);
  // Frees the full-depth picture before writing, so only the one-bit copy stays in memory.
  FreeImage_Unload(loaded);

  const int fd = ::open(outputPath, O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0666);
  if (fd < 0) return 1;
  std::vector<char> block(ProgramBuffer::kBlockSize, 'X');
  // A write may take fewer bytes than asked; only those are subtracted. As the block is uniform
  // filler, the next write can start at its beginning again.
  for (std::uint64_t left = bytes; left > 0;) {
    const std::size_t size = static_cast<std::size_t>(std::min<std::uint64_t>(left, block.size()));
    const ssize_t written = ::write(fd, block.data(), size);
    if (written <= 0) return 1;
    left -= static_cast<std::uint64_t>(written);
  }
  if (::close(fd) != 0) return 1;
  FreeImage_Unload(oneBit);
  return 0;
}

}  // namespace vemo::bench
