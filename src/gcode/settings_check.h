// Settings that no program can be made from: the converter refuses them
// before it loads the picture or writes anything, and vemo-inspect refuses
// to check with them.
#pragma once

#include <cstdint>
#include <optional>

#include "settings/settings.h"

namespace vemo {

enum class UnusableSetting { kImageFolder, kOutputFolder, kDpi, kOverscan, kXCompensation };

// The first unusable setting in the file's order: a folder holding a NUL
// byte (it would cut the path short, so that another file is read or
// written), a resolution that is not above 0 or whose pitch is not finite,
// an overscan or X compensation that is not finite.
std::optional<UnusableSetting> findUnusableSetting(const Settings& settings);

// For settings that pass findUnusableSetting and a picture of this size:
// the setting that makes a coordinate of the program infinite, worked out as
// the writer works them out (the sweep end, the farthest run ends, the top
// row); the resolution first, then the overscan, then the X compensation.
std::optional<UnusableSetting> findUnusableGeometry(const Settings& settings, std::uint32_t width,
                                                    std::uint32_t height);

}  // namespace vemo
