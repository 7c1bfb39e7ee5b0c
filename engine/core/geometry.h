// The four-word setter and the plane-geometry helpers of the engine.
#pragma once

#include <cstdint>

int32_t* SetQuad(int32_t* out, int32_t a, int32_t b, int32_t c, int32_t d);

// Rounds half-way values away from zero (2.5 to 3, -2.5 to -3).
inline int32_t RoundHalfAway(double v) { return int32_t(v > 0 ? v + 0.5 : v - 0.5); }

double Cross(double ax, double ay, double bx, double by, double cx, double cy);
double Dot(double ax, double ay, double bx, double by, double cx, double cy);

struct RotatedPoint {
  int32_t x;
  int32_t y;
};
// Turns p about c by `angle` degrees; on screen (y down) direction 0 turns
// clockwise, any other value anticlockwise.  Pi is 3.14159, as the engine's
// saved layouts were made with.
RotatedPoint RotatePoint(int32_t px, int32_t py, int32_t cx, int32_t cy, double angle,
                         int direction);
