// Why a run stopped, as the one line it writes on standard error: the file
// and the exact cause, as a Unix tool says it ("Vemo.cfg: No such file or
// directory", "VemoOptions.cfg line 3: ..."), without the program's name.
#pragma once

#include <string>
#include <string_view>

#include "gcode/settings_check.h"
#include "picture/image_reader.h"
#include "settings/options.h"
#include "settings/settings.h"

namespace vemo {

// Where a value of Vemo.cfg stands: "Vemo.cfg line 9", or "Vemo.cfg" for a
// value past the end of the file.
std::string settingPlace(const SettingsFile& file, SettingValue value);

std::string settingsFileCause(const FileProblem& problem);
std::string optionsCause(const OptionsProblem& problem);
std::string unusableSettingCause(UnusableSetting setting, const SettingsFile& file);
std::string pictureCause(const std::string& imagePath, const RasterReading& reading);
// `error`: the system's error number on creating the program.
std::string programCause(const std::string& outputPath, int error);

}  // namespace vemo
