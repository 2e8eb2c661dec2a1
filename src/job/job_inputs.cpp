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

bool JobInputs::readPicture(const std::string& imagePath, const MemoryBeside& beside, const OnRasterWidth& onWidth) {
  picture_ = readBinaryRaster(imagePath, beside, onWidth);
  return picture_.outcome == RasterReading::kRead;
}

std::optional<UnusableSetting> JobInputs::checkAndTurnBoard() {
  const BinaryRaster& raster = picture_.raster;
  if (std::optional<UnusableSetting> unusable = findUnusableGeometry(settings(), raster.width(), raster.height()))
    return unusable;
  prepareRaster(picture_.raster, options_);
  return std::nullopt;
}

}  // namespace vemo
