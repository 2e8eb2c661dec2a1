/*
 * Builds the warnings of a run as finished lines; it prints nothing and stops nothing, which is
 * left to the caller. settingsWarnings compares the text of each setting with the value or command
 * it was taken for, and needs only the settings file. pictureWarnings needs the loaded picture: it
 * compares the recorded resolution with the setting and judges the background by the border
 * pixels. The small helpers above them decide what counts as well formed and how numbers are
 * shown.
 */
#include "convert/warnings.h"

#include <cmath>
#include <cstdio>

#include "convert/causes.h"
#include "gcode/scan_geometry.h"
#include "numtext/numtext.h"
#include "raster/raster_border.h"
#include "settings/quoted.h"

namespace vemo {
namespace {

// Returns a view into the caller's text, so that text must outlive the result. Only blanks and
// tabs are cut.
std::string_view trimmed(std::string_view text) {
  const std::size_t first = text.find_first_not_of(" \t");
  // A blank text has no first character to keep, and substr would throw on npos.
  if (first == std::string_view::npos) return {};
  return text.substr(first, text.find_last_not_of(" \t") - first + 1);
}

bool isDigit(char c) { return c >= '0' && c <= '9'; }

// The letter and a plain number after it: "S800", "F2400", "S0.5".
bool isWord(std::string_view text, char letter) {
  // Blanks around the word are allowed, blanks inside it are not: " S800 " passes, "S 800" fails.
  text = trimmed(text);
  if (text.size() < 2 || text[0] != letter) return false;
  std::string_view number = text.substr(1);
  // Only the first point is accepted. In "S1.2.3" the number is "1.2.3" with its point at index 1,
  // so the one at index 3 fails the word. A sign fails too.
  const std::size_t point = number.find('.');
  std::size_t digits = 0;
  for (std::size_t i = 0; i < number.size(); ++i) {
    if (isDigit(number[i]))
      ++digits;
    else if (i != point)
      return false;
  }
  // Turns down a lone point, as in "S.", while "S.5" passes.
  return digits > 0;
}

// M3 or M4, written M03, m4 and the like.
bool isLaserMode(std::string_view text) {
  text = trimmed(text);
  if (text.size() < 2 || (text[0] != 'M' && text[0] != 'm')) return false;
  // Leading zeros are dropped but the last character is kept: "M003" leaves "3" and passes, "M0"
  // leaves "0" and fails.
  std::string_view number = text.substr(1);
  while (number.size() > 1 && number.front() == '0') number.remove_prefix(1);
  return number == "3" || number == "4";
}

// Meant for the four numeric settings only: whatever is not one of the first three is named as the
// Y compensation.
const char* numberName(SettingValue value) {
  switch (value) {
    case SettingValue::kDpi:
      return "resolution";
    case SettingValue::kOverscan:
      return "overscan";
    case SettingValue::kXCompensation:
      return "X compensation";
    default:
      return "Y compensation";
  }
}

// "0,08" read as 0: anything but blanks after the number.
void numberWarning(const SettingsFile& file, SettingValue value, const std::string& readAs,
                   std::vector<std::string>& out) {
  const std::string& text = file.textOf(value);
  // A missing or blank value is no misread number, so it gets no warning here.
  if (file.lineOf(value) == 0 || trimmed(text).empty()) return;
  const std::size_t length = numberLength(text);
  // Looks at what follows the number: "0,08" leaves ",08" and is reported, while blanks at the end
  // are let pass.
  if (!trimmed(std::string_view(text).substr(length)).empty())
    out.push_back(settingPlace(file, value) + ": " + numberName(value) + " " + quoted(text) + " read as " + readAs);
}

// Only words the warning; the caller has already found that the text lacks the expected shape.
std::string textWarning(const SettingsFile& file, SettingValue value, const char* what, const char* shape,
                        const char* use) {
  return settingPlace(file, value) + ": " + what + " " + quoted(file.textOf(value)) + " is not " + shape +
         "; it is written " + use + " as it stands";
}

// Shows one decimal at most: 299.72 gives "299.7", while 299.9994 rounds to "300.0" and loses its
// ".0" to become "300".
std::string dpiText(double dpi) {
  char text[32];
  std::snprintf(text, sizeof text, "%.1f", std::round(dpi * 10) / 10);
  std::string shown = text;
  if (shown.ends_with(".0")) shown.resize(shown.size() - 2);
  return shown;
}

// Uses the same reportedSizeMm as the image report, so both work out millimetres alike.
std::string sizeText(std::uint32_t width, std::uint32_t height, float dpi) {
  return formatSingle(reportedSizeMm(width, dpi)) + " x " + formatSingle(reportedSizeMm(height, dpi)) + " mm";
}

// Shares the tolerance of RecordedResolution, so that two resolutions are held equal by one rule.
bool near(double value, double to) { return RecordedResolution::near(value, to); }

}  // namespace

std::vector<std::string> settingsWarnings(const SettingsFile& file) {
  std::vector<std::string> out;
  const Settings& s = file.settings;
  // Counts the values up to the first one without a line: a file of five lines gives 5, and the
  // warning below says that it ends after 5 of its nine values.
  int present = 0;
  while (present < kSettingValueCount && file.lineNumbers[present] != 0) ++present;
  numberWarning(file, SettingValue::kDpi, formatSingle(s.dpi), out);
  numberWarning(file, SettingValue::kOverscan, formatSingle(s.overscanMm), out);
  numberWarning(file, SettingValue::kXCompensation, formatSingle(s.xCompensationMm), out);
  numberWarning(file, SettingValue::kYCompensation, std::to_string(int{s.yCompensationLines}), out);
  // Checked on the value rather than on its text, so a cleanly written 3 or -1 is reported too.
  if (s.yCompensationLines < 0 || s.yCompensationLines > 2)
    out.push_back(settingPlace(file, SettingValue::kYCompensation) + ": Y compensation " +
                  std::to_string(int{s.yCompensationLines}) + " is not 0, 1 or 2: the program burns nothing");
  if (present < kSettingValueCount) {
    out.push_back(std::string(kSettingsFileName) + ": the file ends after " + std::to_string(present) +
                  " of its nine values; the rest are empty or 0");
  }
  // Values without a line are covered by the count above and are not reported again. A line that
  // is there but blank does get a warning, since an empty text is neither a mode nor a word.
  const auto lineGiven = [&file](SettingValue value) { return file.lineOf(value) != 0; };
  if (lineGiven(SettingValue::kLaserMode) && !isLaserMode(s.laserModeCommand))
    out.push_back(textWarning(file, SettingValue::kLaserMode, "laser mode", "M3 or M4", "into the program"));
  // The letter must be a capital here, unlike in the laser mode: "s800" is reported, "m4" is not.
  if (lineGiven(SettingValue::kPower) && !isWord(s.powerCommand, 'S'))
    out.push_back(textWarning(file, SettingValue::kPower, "power command", "an S word with a number, such as S800",
                              "after every burning move"));
  if (lineGiven(SettingValue::kSpeed) && !isWord(s.speedCommand, 'F'))
    out.push_back(textWarning(file, SettingValue::kSpeed, "speed command", "an F word with a number, such as F2400",
                              "after the first move"));
  return out;
}

// Gives at most two warnings, one on the resolution and one on the background; each is judged
// without the other.
std::vector<std::string> pictureWarnings(const std::string& imagePath, const BinaryRaster& prepared,
                                         const std::optional<RecordedResolution>& recorded, const SettingsFile& file,
                                         const Options& options) {
  std::vector<std::string> out;
  const float dpi = file.settings.dpi;
  if (recorded) {
    const double x = recorded->xDpi(), y = recorded->yDpi();
    // A placeholder resolution says nothing about the drawing, so it is passed over. Otherwise one
    // axis that is off is enough for a warning.
    if (!recorded->placeholder() && (!near(x, dpi) || !near(y, dpi))) {
      const std::string shown = near(x, y) ? dpiText(x) : dpiText(x) + " x " + dpiText(y);
      std::string line = imagePath + " records " + shown + " dpi, " + settingPlace(file, SettingValue::kDpi) +
                         " says " + formatSingle(dpi) + ": the board comes out " +
                         sizeText(prepared.width(), prepared.height(), dpi);
      // The size at the recorded resolution is added only when both axes agree, because sizeText
      // takes a single dpi for width and height.
      if (near(x, y))
        line += "; at " + shown + " dpi it would be " +
                sizeText(prepared.width(), prepared.height(), static_cast<float>(x));
      out.push_back(line);
    }
  }
  // A picture smaller than this has too few pixels to tell a background.
  constexpr std::uint32_t kLeastSide = 16;
  // Both sides must reach 16: a picture of 15 x 200 pixels gets an empty count and so no
  // background warning.
  const BorderCount border =
      prepared.width() >= kLeastSide && prepared.height() >= kLeastSide ? countBorder(prepared) : BorderCount{};
  // More than nine tenths of the border must be lit, tested in whole numbers without a division:
  // of 1000 border pixels 901 give a warning (9010 > 9000), 900 do not.
  if (border.pixels > 0 && border.lit * 10 > border.pixels * 9) {
    // The border is judged as it will be burned, with negative already applied, so the advice is
    // to set the opposite of the present value.
    out.push_back(imagePath + ": " +
                  (options.negative ? std::string("the background is lit once negative = yes turns it: copper "
                                                  "drawn light on dark? negative = no in VemoOptions.cfg burns the "
                                                  "light instead")
                                    : std::string("the background is lit: copper drawn dark on light? negative = yes "
                                                  "in VemoOptions.cfg burns the dark instead")));
  }
  return out;
}

}  // namespace vemo
