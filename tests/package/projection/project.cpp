// Projects a point, computes a refractivity and catches a projection error as a std::exception.
#include <cstdio>
#include <exception>

#include <rayfold/atmosphere/AtmosphericRefractiveIndex.h>
#include <rayfold/gctp/Ellipsoid.h>
#include <rayfold/gctp/TransformUTM.h>

int main() {
    tarvix::GCTP::TransformUTM zone13(13, 0.9996);
    zone13.SetEllipsoid(tarvix::GCTP::EllipsoidWGS84());
    double x = 0;
    double y = 0;
    zone13.Forward(-105.0, 0.0, x, y);  // the zone's central meridian at the equator
    std::printf("utm %.3f %.3f\n", x, y);

    const auto dry = tarvix::atmosphere::moistAir(1013.25, 15.0, 0.0);
    std::printf("refractivity %.2f\n", tarvix::atmosphere::nonDispersiveRefractivity(dry));

    try {
        tarvix::GCTP::TransformUTM zone0(0, 0.9996);
    } catch (const std::exception& error) {
        std::printf("%s\n", error.what());
    }
    return 0;
}
