#include "engrave/settings_check.h"

#include <cmath>

#include "engrave/scan_geometry.h"

namespace vemo {

std::optional<UnusableSetting> findUnusableSetting(const Settings& settings) {
  // A tiny positive resolution passes "above 0" but overflows the pitch.
  if (!(settings.dpi > 0) || !std::isfinite(settings.dpi) || !std::isfinite(pixelPitchMm(settings.dpi)))
    return UnusableSetting::kDpi;
  if (!std::isfinite(settings.overscanMm)) return UnusableSetting::kOverscan;
  if (!std::isfinite(settings.xCompensationMm)) return UnusableSetting::kXCompensation;
  return std::nullopt;
}

}  // namespace vemo
