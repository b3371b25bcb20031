#pragma once

namespace tarvix::GCTP {

// The package's constants, used exactly as it has them.
inline constexpr double PI = 3.141592653589793;
inline constexpr double HALF_PI = 1.5707963267948966;
inline constexpr double TWO_PI = 6.283185307179586;
inline constexpr double EPSLN = 1e-10;
inline constexpr double D2R = 0.01745329251994328;
inline constexpr double R2D = 57.29577951308232;

// Angle in radians brought into [-pi, pi]; at most five reduction steps, so any double
// terminates (NaN stays NaN, an infinity stays infinite).
double adjust_lon(double x);
// asin of x clamped to [-1, 1].
double asinz(double x);
// -1 if x < 0, else 1.
double sign(double x);
void sincos(double a, double& sin_a, double& cos_a);

// Series coefficients of the meridian distance for eccentricity squared x.
double e0fn(double x);
double e1fn(double x);
double e2fn(double x);
double e3fn(double x);
// Meridian distance on the unit ellipsoid at latitude phi (radians).
double mlfn(double e0, double e1, double e2, double e3, double phi);

}  // namespace tarvix::GCTP
