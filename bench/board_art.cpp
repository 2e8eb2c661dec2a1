#include "board_art.h"

#include <algorithm>
#include <cmath>
#include <memory>
#include <random>
#include <vector>

namespace vemo::bench {
namespace {

using Mode = Canvas::Mode;

// One copper shape of a board, in millimetres from the panel's top left.
struct Shape {
  enum Kind { kTrack, kBox } kind;
  double x0, y0, x1, y1;  // track: the ends; box: the corners
  double radius;          // track only
};

struct Hole {
  double x, y, radius;
};

}  // namespace

class BoardLayout {
 public:
  BoardLayout(double left, double top, double width, double height)
      : left_(left), top_(top), width_(width), height_(height) {}

  void build(std::mt19937& random) {
    random_ = &random;
    outline();
    for (double y = top_ + 4; y + 8 < top_ + height_; y += 9)
      for (double x = left_ + 4; x + 8 < left_ + width_; x += 10) part(x, y);
    random_ = nullptr;
    // The rows the board's copper reaches (a part may stand out past its
    // lower edge), clearances and holes included.
    reachTop_ = top_, reachBottom_ = top_ + height_;
    for (const Shape& s : shapes_) {
      const double grow = (s.kind == Shape::kTrack ? s.radius : 0) + 0.3;
      reachTop_ = std::min({reachTop_, s.y0 - grow, s.y1 - grow});
      reachBottom_ = std::max({reachBottom_, s.y0 + grow, s.y1 + grow});
    }
  }

  // Whether the board touches the picture's rows [top, bottom) (pixels).
  bool reaches(double top, double bottom, double scale) const {
    return reachTop_ * scale - 1 < bottom && reachBottom_ * scale + 1 > top;
  }

  void draw(Canvas& canvas, double scale) const {
    if (pour_) {
      canvas.rectangle(pourBox_.x0 * scale, pourBox_.y0 * scale, pourBox_.x1 * scale, pourBox_.y1 * scale,
                       Mode::kPaint);
      for (const Shape& s : shapes_) drawShape(canvas, scale, s, 0.3, Mode::kCarve);
    }
    for (const Shape& s : shapes_) drawShape(canvas, scale, s, 0, Mode::kPaint);
    for (const Hole& h : holes_)
      canvas.capsule(h.x * scale, h.y * scale, h.x * scale, h.y * scale, h.radius * scale, Mode::kCarve);
  }

 private:
  double uniform(double low, double high) { return std::uniform_real_distribution<double>(low, high)(*random_); }
  int between(int low, int high) { return std::uniform_int_distribution<int>(low, high)(*random_); }
  bool chance(double p) { return uniform(0, 1) < p; }

  static void drawShape(Canvas& canvas, double scale, const Shape& s, double grow, Mode mode) {
    if (s.kind == Shape::kTrack)
      canvas.capsule(s.x0 * scale, s.y0 * scale, s.x1 * scale, s.y1 * scale, (s.radius + grow) * scale, mode);
    else
      canvas.rectangle((s.x0 - grow) * scale, (s.y0 - grow) * scale, (s.x1 + grow) * scale, (s.y1 + grow) * scale,
                       mode);
  }

  void track(double x0, double y0, double x1, double y1, double radius) {
    shapes_.push_back({Shape::kTrack, x0, y0, x1, y1, radius});
  }
  void box(double cx, double cy, double w, double h) {
    shapes_.push_back({Shape::kBox, cx - w / 2, cy - h / 2, cx + w / 2, cy + h / 2, 0});
  }
  void roundPad(double x, double y, double radius, double drill) {
    track(x, y, x, y, radius);
    holes_.push_back({x, y, drill});
  }

  void outline() {
    const double r = 0.1, right = left_ + width_ - 0.5, bottom = top_ + height_ - 0.5;
    track(left_ + 0.5, top_ + 0.5, right, top_ + 0.5, r);
    track(right, top_ + 0.5, right, bottom, r);
    track(right, bottom, left_ + 0.5, bottom, r);
    track(left_ + 0.5, bottom, left_ + 0.5, top_ + 0.5, r);
    pour_ = chance(0.5);
    if (pour_) {
      const double w = width_ * uniform(0.4, 0.9), h = height_ * uniform(0.4, 0.9);
      const double x = left_ + uniform(1, width_ - w - 1 > 1 ? width_ - w - 1 : 1.5);
      const double y = top_ + uniform(1, height_ - h - 1 > 1 ? height_ - h - 1 : 1.5);
      pourBox_ = {Shape::kBox, x, y, x + w, y + h, 0};
    }
  }

  // A track leaving a pad: two to four legs at multiples of 45 degrees,
  // often ending in a via.
  void route(double x, double y) {
    const double radius = uniform(0.1, 0.25);
    int direction = between(0, 3) * 2 + (chance(0.2) ? 1 : 0);
    for (int leg = between(2, 4); leg > 0; --leg) {
      const double angle = direction * M_PI / 4, length = uniform(1, 12);
      double nx = std::clamp(x + std::cos(angle) * length, left_ + 1, left_ + width_ - 1);
      double ny = std::clamp(y + std::sin(angle) * length, top_ + 1, top_ + height_ - 1);
      track(x, y, nx, ny, radius);
      x = nx, y = ny;
      direction = (direction + (chance(0.5) ? 1 : 7)) % 8;
    }
    if (chance(0.5)) roundPad(x, y, 0.35, 0.15);
  }

  // Two rows of pads, `gap` apart, with tracks leaving some of them.
  template <typename Pad>
  void twoRows(double x, double y, int pins, double pitch, double gap, double routeChance, Pad pad) {
    for (int i = 0; i < pins; ++i)
      for (double row : {0.0, gap}) {
        pad(x + i * pitch, y + row);
        if (chance(routeChance)) route(x + i * pitch, y + row);
      }
  }

  void part(double x, double y) {
    switch (between(0, 5)) {
      case 0:  // small-outline package: two rows of pads at 1.27 mm
        twoRows(x, y, between(3, 7), 1.27, 5.4, 0.6, [this](double px, double py) { box(px, py, 0.6, 1.6); });
        break;
      case 1: {  // fine-pitch quad package: pads at 0.5 mm on four sides
        const int pins = between(8, 14);
        const double side = pins * 0.5 + 1.5;
        for (int i = 0; i < pins; ++i) {
          const double along = 0.75 + i * 0.5;
          box(x + along, y, 0.3, 1.5);
          box(x + along, y + side, 0.3, 1.5);
          box(x, y + along, 1.5, 0.3);
          box(x + side, y + along, 1.5, 0.3);
          if (chance(0.3)) route(x + along, y);
        }
        break;
      }
      case 2:  // dual in-line through-hole part
        twoRows(x, y, between(2, 4), 2.54, 7.62, 0.5, [this](double px, double py) { roundPad(px, py, 0.8, 0.4); });
        break;
      case 3:  // two-pad chips
        for (int i = 0; i < 3; ++i) {
          const double cy = y + i * 2.8;
          box(x, cy, 1.0, 1.3);
          box(x + 2.0, cy, 1.0, 1.3);
          track(x, cy, x + 2, cy, 0.15);
          if (chance(0.7)) route(x + 2, cy);
        }
        break;
      case 4:  // a field of vias and a wide supply track
        for (int i = 0; i < 4; ++i) roundPad(x + uniform(0, 8), y + uniform(0, 7), 0.35, 0.15);
        track(x, y + 3.5, x + 8, y + 3.5, uniform(0.4, 0.8));
        break;
      default:  // left empty
        break;
    }
  }

  std::mt19937* random_ = nullptr;  // while the board is built
  double left_, top_, width_, height_;
  double reachTop_ = 0, reachBottom_ = 0;  // mm
  std::vector<Shape> shapes_;
  std::vector<Hole> holes_;
  bool pour_ = false;
  Shape pourBox_{};
};

BoardPanel::BoardPanel(std::uint32_t width, std::uint32_t height, double dpi, std::uint32_t seed)
    : scale_(dpi / 25.4) {  // pixels per millimetre
  std::mt19937 random(seed);
  const double panelWidth = width / scale_, panelHeight = height / scale_;
  // Boards of 60 to 130 mm in rows, 3 mm apart, clipped at the right and
  // bottom edges of the panel.
  for (double top = 2; top < panelHeight;) {
    const double boardHeight = std::uniform_real_distribution<double>(60, 120)(random);
    for (double left = 2; left < panelWidth;) {
      const double boardWidth = std::uniform_real_distribution<double>(70, 130)(random);
      auto board = std::make_shared<BoardLayout>(left, top, boardWidth, boardHeight);
      board->build(random);
      boards_.push_back(std::move(board));
      left += boardWidth + 3;
    }
    top += boardHeight + 3;
  }
}

BoardPanel::~BoardPanel() = default;

void BoardPanel::draw(Canvas& band) const {
  for (const auto& board : boards_)
    if (board->reaches(band.top(), double(band.top()) + band.height(), scale_)) board->draw(band, scale_);
}

}  // namespace vemo::bench
