/*
 * Turns the problem values of the settings, options and picture readers, and the error number from
 * creating the program, into one line of text each, without a line end. Each public function puts
 * the place first, a file name with a line number where one is known, and then the cause. Failures
 * to read either configuration file go through one shared helper, and nothing is kept between
 * calls. The switches have no default label, so a compiler can warn about an unhandled enumerator,
 * and a general text after each switch still gives a result.
 */
#include "convert/causes.h"

#include <cstring>

#include "settings/quoted.h"

namespace vemo {
namespace {

// Copied into a string at once, because a later strerror call may overwrite the buffer it returns.
std::string systemReason(int error) { return std::strerror(error); }

// The caller words the length limit, since it means different things: the settings file's nine
// values must end within it, while the options file as a whole must fit.
std::string fileCause(std::string_view name, const FileProblem& problem, std::string_view tooLong) {
  std::string cause = std::string(name) + ": ";
  switch (problem.kind) {
    case FileProblem::kSystem:
      return cause + systemReason(problem.error);
    case FileProblem::kNotRegular:
      return cause + "not a regular file";
    case FileProblem::kTooLong:
      return cause + std::string(tooLong);
    case FileProblem::kNone:
      break;
  }
  return cause + "cannot be read";
}

// Indexed by the enumerator's number, so the names must stay in the order of SettingValue. A name
// too few would compile and leave a null pointer at the end.
const char* valueName(SettingValue value) {
  static const char* const kNames[kSettingValueCount] = {"the image folder", "the output folder",  "the resolution",
                                                         "the overscan",     "the X compensation", "the Y compensation",
                                                         "the laser mode",   "the power command",  "the speed command"};
  return kNames[static_cast<int>(value)];
}

}  // namespace

std::string settingPlace(const SettingsFile& file, SettingValue value) {
  const std::uint32_t line = file.lineOf(value);
  return line ? std::string(kSettingsFileName) + " line " + std::to_string(line) : kSettingsFileName;
}

std::string settingsFileCause(const FileProblem& problem) {
  return fileCause(kSettingsFileName, problem,
                   "its nine values do not end within its first " + std::to_string(kMostSettingsFileBytes) + " bytes");
}

std::string optionsCause(const OptionsProblem& problem) {
  // Handled first, from problem.file alone, before a line number and a key go into the text.
  if (problem.kind == OptionsProblem::kUnreadable)
    return fileCause(kOptionsFileName, problem.file,
                     "longer than " + std::to_string(kMostSettingsFileBytes) + " bytes");
  const std::string place = std::string(kOptionsFileName) + " line " + std::to_string(problem.line) + ": ";
  const std::string key = quoted(problem.key);
  switch (problem.kind) {
    case OptionsProblem::kUnknownKey:
      return place + "unknown key " + key;
    case OptionsProblem::kRepeatedKey:
      return place + key + " given twice (first on line " + std::to_string(problem.firstLine) + ")";
    case OptionsProblem::kBadValue: {
      // A key that the lookup does not find gets general wording, so the empty optional is not
      // dereferenced.
      const std::optional<OptionKey> named = optionKeyNamed(problem.key);
      const std::string values = named ? optionValues(*named) : "a value";
      if (!problem.hasValue) return place + key + " needs a value after \"=\": " + values;
      return place + key + " must be " + values + ", not " + quoted(problem.value);
    }
    case OptionsProblem::kUnreadable:
      break;
  }
  return place + "cannot be used";
}

std::string unusableSettingCause(UnusableSetting setting, const SettingsFile& file) {
  // Quotes the setting's text, not the number parsed from it.
  const auto about = [&file](SettingValue value) {
    return settingPlace(file, value) + ": " + valueName(value) + " " + quoted(file.textOf(value));
  };
  switch (setting) {
    case UnusableSetting::kImageFolder:
      return settingPlace(file, SettingValue::kSourceFolder) +
             ": the image folder holds a NUL byte, which would cut its path short";
    case UnusableSetting::kOutputFolder:
      return settingPlace(file, SettingValue::kDestinationFolder) +
             ": the output folder holds a NUL byte, which would cut its path short";
    case UnusableSetting::kDpi:
      // Negated so that NaN, which fails every comparison, lands here along with 0 and -300; only
      // a resolution above 0 gets the range message.
      if (!(file.settings.dpi > 0))
        return settingPlace(file, SettingValue::kDpi) + ": the resolution must be a number above 0, not " +
               quoted(file.textOf(SettingValue::kDpi));
      return about(SettingValue::kDpi) + " gives coordinates beyond the range of a number";
    case UnusableSetting::kOverscan:
      return about(SettingValue::kOverscan) + " gives coordinates beyond the range of a number";
    case UnusableSetting::kXCompensation:
      return about(SettingValue::kXCompensation) + " gives coordinates beyond the range of a number";
  }
  return kSettingsFileName;
}

std::string pictureCause(const std::string& imagePath, const RasterReading& reading) {
  const std::string name = imagePath + ": ";
  switch (reading.problem) {
    case RasterReading::kCannotOpen:
      return name + systemReason(reading.error);
    case RasterReading::kNotAFile:
      return name + "not a regular file";
    case RasterReading::kTooLarge:
      return name + "too large for the memory";
    case RasterReading::kDamaged:
      return name + "damaged or cut short";
    case RasterReading::kTiffLayout:
      return name + "a TIFF pixel layout the image library cannot read";
    case RasterReading::kNoProblem:
      break;
  }
  // Reached only without a specific problem, so the outcome decides the wording.
  if (reading.outcome == RasterReading::kFormatUnknown) return name + "not a picture format the image library knows";
  return name + "damaged or cut short";
}

// Error 0 gets its own wording, because strerror(0) describes no failure.
std::string programCause(const std::string& outputPath, int error) {
  return outputPath + ": " + (error ? systemReason(error) : std::string("cannot be created"));
}

}  // namespace vemo
