// The resolution a picture file records (PNG pHYs, BMP pixels per metre,
// what the image library reports for the other formats).
#pragma once

namespace vemo {

// Pixels per metre along each axis.
struct RecordedResolution {
  double xPerMetre;
  double yPerMetre;
};

}  // namespace vemo
