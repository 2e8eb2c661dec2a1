/*
 * Runs a picture through FreeImage's load, flip and threshold, then leaves the output to
 * writeProgramSizedFile. Each step that can fail has its own exit status, so the parent can tell
 * them apart.
 */
#include "library_stage.h"

#include <FreeImage.h>

#include "program_size_file.h"

namespace vemo::bench {

int runLibrary(const char* imagePath, const char* outputPath, std::uint64_t bytes) {
  FreeImage_Initialise(FALSE);
  FREE_IMAGE_FORMAT format = FreeImage_GetFileType(imagePath, 0);
  if (format == FIF_UNKNOWN) format = FreeImage_GetFIFFromFilename(imagePath);
  FIBITMAP* loaded = FreeImage_Load(format, imagePath, format == FIF_JPEG ? JPEG_ACCURATE : 0);
  if (!loaded) return kLibraryLoadFailed;
  FreeImage_FlipVertical(loaded);
  FIBITMAP* oneBit = FreeImage_Threshold(loaded, 127);
  if (!oneBit) return kLibraryThresholdFailed;
  (void)FreeImage_GetWidth(oneBit);
  (void)FreeImage_GetHeight(oneBit);
  // The one-bit copy is separate, so its source can go before the write.
  FreeImage_Unload(loaded);
  if (!writeProgramSizedFile(outputPath, bytes)) return kLibraryWriteFailed;
  FreeImage_Unload(oneBit);
  return kLibraryDone;
}

}  // namespace vemo::bench
