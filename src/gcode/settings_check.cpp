#include "gcode/settings_check.h"

#include <cmath>

#include "gcode/scan_geometry.h"

namespace vemo {

std::optional<UnusableSetting> findUnusableSetting(const Settings& settings) {
  if (settings.sourceFolder.find('\0') != std::string::npos) return UnusableSetting::kImageFolder;
  if (settings.destinationFolder.find('\0') != std::string::npos) return UnusableSetting::kOutputFolder;
  // A tiny positive resolution passes "above 0" but overflows the pitch.
  if (!(settings.dpi > 0) || !std::isfinite(settings.dpi) || !std::isfinite(pixelPitchMm(settings.dpi)))
    return UnusableSetting::kDpi;
  if (!std::isfinite(settings.overscanMm)) return UnusableSetting::kOverscan;
  if (!std::isfinite(settings.xCompensationMm)) return UnusableSetting::kXCompensation;
  return std::nullopt;
}

std::optional<UnusableSetting> findUnusableGeometry(const Settings& settings, std::uint32_t width,
                                                    std::uint32_t height) {
  const float pitch = pixelPitchMm(settings.dpi);
  // Each coordinate grows or shrinks steadily along a row and up the rows,
  // so its ends are its extremes: the first and last column a run can start
  // or end at, and the row after the last one scanned.
  const std::int64_t lastStart = width > 0 ? width - 1 : 0;
  const std::int64_t lastEnd = width > 1 ? width - 2 : 0;
  const RowRange rows = scannedRows(height, settings.yCompensationLines);
  const std::int64_t lastRow = rows.first >= rows.last ? rows.last : 0;
  const ScanGeometry plain{pitch, 0, 0};
  if (!std::isfinite(plain.rowEndRunEndMm(width)) || !std::isfinite(plain.nextRowYMm(height, lastRow)) ||
      !std::isfinite(plain.sweepEndMm(width)))
    return UnusableSetting::kDpi;
  const ScanGeometry overscan{pitch, settings.overscanMm, 0};
  if (!std::isfinite(overscan.rowEndRunEndMm(width)) || !std::isfinite(overscan.sweepEndMm(width)) ||
      !std::isfinite(overscan.runStartMm(0)) || !std::isfinite(overscan.runStartMm(lastStart)))
    return UnusableSetting::kOverscan;
  const ScanGeometry all{pitch, settings.overscanMm, settings.xCompensationMm};
  if (!std::isfinite(all.runStartMm(0)) || !std::isfinite(all.runStartMm(lastStart)) ||
      !std::isfinite(all.runEndMm(0)) || !std::isfinite(all.runEndMm(lastEnd)))
    return UnusableSetting::kXCompensation;
  return std::nullopt;
}

}  // namespace vemo
