/*
 * Numeric helpers shared by the projections: angle wrapping, a clamped arcsine and the meridian
 * distance series. The four series coefficients depend only on the eccentricity squared, so a
 * projection can compute them once per ellipsoid and pass them to mlfn for each latitude.
 */
#include <rayfold/gctp/ProjectionMath.h>

#include <cmath>

namespace tarvix::GCTP {

namespace {

constexpr double MAXLONG = 2147483647.0;
constexpr double MAXLONG_TWO_PI = 13493037698.238832;    // MAXLONG * 2 pi
constexpr double DBLLONG_TWO_PI = 2.897607777935765e19;  // DBLLONG * 2 pi
constexpr int MAX_REDUCTIONS = 5;

// The package truncates to a long before comparing; truncating in double avoids the
// undefined conversion of huge or non-finite values and compares the same for the rest.
bool IntegerPartBelow(double value, double limit) {
    return std::trunc(std::fabs(value)) < limit;
}

double ReduceBy(double x, double period) {
    // Truncation goes toward zero, so the remainder keeps the sign of x: with period 2 pi, 7
    // becomes about 0.717 and -7 about -0.717.
    return x - std::trunc(x / period) * period;
}

}  // namespace

double adjust_lon(double x) {
    // One step may not be enough: 10 first drops by 2 pi to 3.717, still above pi, and the second
    // pass brings it to -2.566.
    for (int count = 0; count < MAX_REDUCTIONS && std::fabs(x) > PI; ++count) {
        if (IntegerPartBelow(x / PI, 2.0)) {
            x -= sign(x) * TWO_PI;
        } else if (IntegerPartBelow(x / TWO_PI, MAXLONG)) {
            x = ReduceBy(x, TWO_PI);
        } else if (IntegerPartBelow(x / MAXLONG_TWO_PI, MAXLONG)) {
            x = ReduceBy(x, MAXLONG_TWO_PI);
        } else if (IntegerPartBelow(x / DBLLONG_TWO_PI, MAXLONG)) {
            x = ReduceBy(x, DBLLONG_TWO_PI);
        } else {
            x -= sign(x) * TWO_PI;
        }
    }
    return x;
}

double asinz(double x) {
    // Rounding can carry a sine just past 1, where std::asin would return NaN.
    if (x > 1.0) {
        x = 1.0;
    } else if (x < -1.0) {
        x = -1.0;
    }
    return std::asin(x);
}

double sign(double x) {
    return x < 0.0 ? -1.0 : 1.0;
}

void sincos(double a, double& sin_a, double& cos_a) {
    sin_a = std::sin(a);
    cos_a = std::cos(a);
}

double e0fn(double x) {
    return 1.0 - 0.25 * x * (1.0 + x / 16.0 * (3.0 + 1.25 * x));
}

double e1fn(double x) {
    return 0.375 * x * (1.0 + 0.25 * x * (1.0 + 0.46875 * x));
}

double e2fn(double x) {
    return 0.05859375 * x * x * (1.0 + 0.75 * x);
}

double e3fn(double x) {
    return x * x * x * (35.0 / 3072.0);
}

double mlfn(double e0, double e1, double e2, double e3, double phi) {
    // On a sphere e0 is 1 and the others are 0, so the result is phi itself.
    return e0 * phi - e1 * std::sin(2.0 * phi) + e2 * std::sin(4.0 * phi) -
           e3 * std::sin(6.0 * phi);
}

}  // namespace tarvix::GCTP
