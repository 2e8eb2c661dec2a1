#include "inspect/job_time.h"

#include <charconv>
#include <cmath>

namespace vemo::inspect {

double strokeSeconds(double lengthMm, double speedMmPerS, double accelerationMmPerS2) {
  if (lengthMm <= 0) return 0;
  double rampMm = speedMmPerS * speedMmPerS / accelerationMmPerS2;  // up to speed and back down
  if (lengthMm >= rampMm) return lengthMm / speedMmPerS + speedMmPerS / accelerationMmPerS2;
  return 2 * std::sqrt(lengthMm / accelerationMmPerS2);
}

std::optional<double> feedWord(std::string_view text) {
  for (std::size_t at = text.find_first_of("Ff"); at != std::string_view::npos; at = text.find_first_of("Ff", at + 1)) {
    const char* begin = text.data() + at + 1;
    const char* end = text.data() + text.size();
    if (begin == end || !((*begin >= '0' && *begin <= '9') || *begin == '.')) continue;
    double value = 0;
    if (std::from_chars(begin, end, value, std::chars_format::fixed).ec == std::errc()) return value;
  }
  return std::nullopt;
}

void JobTimer::endStroke() {
  if (strokeMm_ > 0) total_ += strokeSeconds(strokeMm_, strokeRate_ / 60, acceleration_);
  strokeMm_ = 0;
}

void JobTimer::motion(const Motion& m) {
  if (std::optional<double> feed = m.text ? feedWord(*m.text) : std::nullopt; feed && *feed > 0) {
    feed_ = feed;
    if (!firstFeed_) firstFeed_ = feed;
  }
  double dx = m.toX - m.fromX, dy = m.toY - m.fromY;
  double length = std::hypot(dx, dy);
  if (length == 0) return;
  std::optional<double> rate = m.rapid && rapidRate_ ? rapidRate_ : feed_;
  if (!rate) {
    if (!m.rapid && noFeedLine_ == 0) noFeedLine_ = m.line;
    unknown_ = true;
    return;
  }
  double dirX = dx / length, dirY = dy / length;
  bool sameStroke =
      strokeMm_ > 0 && *rate == strokeRate_ && std::fabs(dirX - dirX_) < 1e-9 && std::fabs(dirY - dirY_) < 1e-9;
  if (!sameStroke) {
    endStroke();
    dirX_ = dirX;
    dirY_ = dirY;
    strokeRate_ = *rate;
  }
  strokeMm_ += length;
}

std::optional<double> JobTimer::seconds() {
  endStroke();
  if (unknown_) return std::nullopt;
  return total_;
}

}  // namespace vemo::inspect
