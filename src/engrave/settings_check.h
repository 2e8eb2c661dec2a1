// Settings that no program can be made from: the converter refuses them
// before it loads the picture, and vemo-inspect refuses to check with them.
#pragma once

#include <optional>

#include "settings/settings.h"

namespace vemo {

enum class UnusableSetting { kDpi, kOverscan, kXCompensation };

// The first setting that would put infinite or not-a-number coordinates
// into the program: a resolution that is not above 0 or whose pitch is not
// finite, an overscan or X compensation that is not finite.
std::optional<UnusableSetting> findUnusableSetting(const Settings& settings);

}  // namespace vemo
