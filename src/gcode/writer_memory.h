// What writing the program needs in memory beside the raster, for the
// picture readers to leave room for.
#pragma once

#include "settings/options.h"
#include "settings/settings.h"
#include "system/memory.h"

namespace vemo {

// The scan's records of every column, and the command texts with the
// program buffer (a few times the longest text).
MemoryBeside writerMemory(const Settings& settings, const Options& options = {});

}  // namespace vemo
