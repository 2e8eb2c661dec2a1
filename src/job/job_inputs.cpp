/*
 * Holds one job's settings, options and picture, and fills them step by step, each step returning
 * its outcome. Settings come first, since taking the picture's dpi and turning the board use the
 * settings file without testing for it. The picture stays in memory from its reading until it is
 * turned in place.
 */
#include "job/job_inputs.h"

#include "picture/image_reader.h"
#include "raster/board_turn.h"

namespace vemo {

bool JobInputs::readSettings() {
  settings_ = vemo::readSettings(kSettingsFileName);
  return settings_.file.has_value();
}

JobInputs::OptionsFile JobInputs::readOptions() {
  std::optional<OptionsReading> reading = readOptionsFile(kOptionsFileName);
  if (!reading) return OptionsFile::kNone;
  optionsProblem_ = reading->problem;
  if (optionsProblem_) return OptionsFile::kProblem;
  options_ = reading->options;
  return OptionsFile::kRead;
}

bool JobInputs::readPicture(const std::string& imagePath, const MemoryBeside& beside, const OnRasterSize& onSize,
                            ReadingProgress* progress) {
  // The path is remembered after a failure too, so a second call repeats the stored outcome
  // without opening the file, and its other arguments go unused.
  if (!readPath_ || *readPath_ != imagePath) picture_ = readBinaryRaster(imagePath, beside, onSize, progress);
  readPath_ = imagePath;
  return picture_.outcome == RasterReading::kRead;
}

JobInputs::PictureDpi JobInputs::takeDpiOfPicture(const std::string& imagePath, const MemoryBeside& beside) {
  if (!readPicture(imagePath, beside)) return PictureDpi::kUnreadable;
  const std::optional<RecordedResolution>& recorded = picture_.recorded;
  if (!recorded || recorded->placeholder()) return PictureDpi::kNone;
  if (!RecordedResolution::near(recorded->xDpi(), recorded->yDpi())) return PictureDpi::kTwoDifferent;
  settings_.file->settings.dpi = static_cast<float>(recorded->xDpi());
  return PictureDpi::kTaken;
}

std::optional<UnusableSetting> JobInputs::checkAndTurnBoard() {
  const BinaryRaster& raster = picture_.raster;
  if (std::optional<UnusableSetting> unusable = findUnusableGeometry(settings(), raster.width(), raster.height()))
    return unusable;
  // Changes the stored raster itself, so a second call would apply the options again.
  prepareRaster(picture_.raster, options_);
  return std::nullopt;
}

}  // namespace vemo
