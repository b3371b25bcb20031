// Arbitrary doubles into every projection entry point and the refractive index: each call must
// return or throw a projection error, never hang or hit undefined behaviour.
#include <cstddef>
#include <cstdint>
#include <cstring>

#include <rayfold/atmosphere/AtmosphericRefractiveIndex.h>
#include <rayfold/gctp/Ellipsoid.h>
#include <rayfold/gctp/Exception.h>
#include <rayfold/gctp/ProjectionMath.h>
#include <rayfold/gctp/TransformAzimuthalEquidistant.h>
#include <rayfold/gctp/TransformUTM.h>

using namespace tarvix;

namespace {

// Copies the next eight bytes into a double and moves both references on, so successive calls read
// successive values. With fewer than eight left it returns 0.0 and consumes nothing: 20 bytes give
// two values, then 0.0 twice, and four bytes remain.
double take(const uint8_t*& data, size_t& size) {
    double value = 0.0;
    if (size >= sizeof value) {
        std::memcpy(&value, data, sizeof value);
        data += sizeof value;
        size -= sizeof value;
    }
    return value;
}

// Each direction has its own try block, so a throw from Forward does not skip Inverse. Inverse
// takes the same a and b, not Forward's output.
void project(GCTP::Transform& transform, double a, double b) {
    double u = 0.0;
    double v = 0.0;
    try {
        transform.Forward(a, b, u, v);
    } catch (const GCTP::Exception&) {
    }
    try {
        transform.Inverse(a, b, u, v);
    } catch (const GCTP::Exception&) {
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const double a = take(data, size);
    const double b = take(data, size);
    const double c = take(data, size);
    const double d = take(data, size);
    // The remainder spans 0 to 61, so 0 and 61 fall just outside UTM's zones 1 to 60. An odd
    // second byte negates it: bytes 75 and 3 give -13.
    const int32_t zone =
        static_cast<int32_t>(size > 0 ? data[0] % 62 : 1) * (size > 1 && data[1] & 1 ? -1 : 1);

    // The volatile store keeps the otherwise unused call from being optimised away.
    volatile double sink = GCTP::adjust_lon(a);
    (void)sink;
    auto n = atmosphere::atmosphericRefractiveIndex(a, b, c, d);
    (void)n;

    try {
        GCTP::TransformUTM utm(zone, 0.9996);
        project(utm, a, b);
        utm.SetEllipsoid(GCTP::EllipsoidWGS84());
        project(utm, a, b);
    } catch (const GCTP::Exception&) {
    }
    GCTP::TransformAzimuthalEquidistant frame(c, d, 0.0, 0.0);
    project(frame, a, b);
    frame.SetEllipsoid(GCTP::EllipsoidWGS84());
    project(frame, a, b);
    return 0;
}
