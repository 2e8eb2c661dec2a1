// A job's inputs, read and checked in the order both programs read them:
// Vemo.cfg and VemoOptions.cfg of the working folder, the settings checked,
// the picture read into the one-bit raster, the settings checked for its
// size, and the board turned as the options turn it. Each step tells what
// went wrong; each program says it in its own words, and does its own
// reporting between the steps.
#pragma once

#include <optional>
#include <string>

#include "gcode/settings_check.h"
#include "picture/raster_reading.h"
#include "picture/raster_size.h"
#include "settings/options.h"
#include "settings/settings.h"
#include "system/memory.h"

namespace vemo {

class JobInputs {
 public:
  // Vemo.cfg of the working folder; false when it cannot be read
  // (settingsProblem() says why).
  bool readSettings();

  enum class OptionsFile { kNone, kRead, kProblem };
  // VemoOptions.cfg of the working folder, when it is there; kProblem when
  // it cannot be used (optionsProblem() says why).
  OptionsFile readOptions();

  // The first setting no program can be made from, by itself.
  std::optional<UnusableSetting> unusableSetting() const { return findUnusableSetting(settings()); }

  // The picture at `imagePath`, leaving room for `beside`; `onSize` is told
  // the size as soon as a rows reader knows it, `progress` how far its rows
  // are (readBinaryRaster tells which readers tell it). False when there is no
  // raster (picture() says why). A picture read for its resolution is not
  // read again.
  bool readPicture(const std::string& imagePath, const MemoryBeside& beside = {}, const OnRasterSize& onSize = {},
                   ReadingProgress* progress = nullptr);

  // dpi = picture in VemoOptions.cfg: the picture is read now, and the
  // resolution it records becomes the settings' dpi.
  enum class PictureDpi {
    kTaken,
    kUnreadable,    // the picture cannot be read: readPicture() says so again
    kNone,          // it records no resolution, or 72 or 96 dpi (what is written when nothing was set)
    kTwoDifferent,  // across and down differ
  };
  PictureDpi takeDpiOfPicture(const std::string& imagePath, const MemoryBeside& beside = {});

  // The first setting that gives coordinates beyond any number for this
  // picture; else the board is turned as the options say.
  std::optional<UnusableSetting> checkAndTurnBoard();

  const SettingsFile& settingsFile() const { return *settings_.file; }
  const Settings& settings() const { return settings_.file->settings; }
  const FileProblem& settingsProblem() const { return settings_.problem; }
  const Options& options() const { return options_; }
  const OptionsProblem& optionsProblem() const { return *optionsProblem_; }
  RasterReading& picture() { return picture_; }

 private:
  SettingsReading settings_;
  Options options_;
  std::optional<OptionsProblem> optionsProblem_;
  RasterReading picture_{{}, RasterReading::kUnreadable};
  std::optional<std::string> readPath_;  // the picture last read
};

}  // namespace vemo
