#include "engine/core/geometry.h"

#include <cmath>

int32_t* SetQuad(int32_t* out, int32_t a, int32_t b, int32_t c, int32_t d) {
  out[0] = a;
  out[1] = b;
  out[2] = c;
  out[3] = d;
  return out;
}

double Cross(double ax, double ay, double bx, double by, double cx, double cy) {
  return (bx - ax) * (cy - ay) - (by - ay) * (cx - ax);
}

double Dot(double ax, double ay, double bx, double by, double cx, double cy) {
  return (cx - ax) * (bx - ax) + (cy - ay) * (by - ay);
}

RotatedPoint RotatePoint(int32_t px, int32_t py, int32_t cx, int32_t cy, double angle,
                         int direction) {
  // A turn that is not a number turns nothing (its rounding would be
  // undefined); a huge one is reduced before it can overflow.
  if (angle == 0 || !std::isfinite(angle)) return {px, py};
  if (std::fabs(angle) >= 360.0 * 1024 * 1024) angle = std::fmod(angle, 360.0);
  const double r = angle * 3.14159 / 180;
  const double dx = double(px) - cx;
  const double dy = double(cy) - py;  // y upward
  const double c = std::cos(r), s = std::sin(r);
  double x, y;
  if (direction == 0) {
    x = dx * c + dy * s;
    y = dy * c - dx * s;
  } else {
    x = dx * c - dy * s;
    y = dy * c + dx * s;
  }
  return {cx + RoundHalfAway(x), cy - RoundHalfAway(y)};
}
