/*
 * Derives an ellipsoid's eccentricity from its two axes, prints its values and copies the concrete
 * ellipsoids.
 */
#include <rayfold/gctp/Ellipsoid.h>

#include <cmath>
#include <string>

#include <rayfold/gctp/AddressText.h>

namespace tarvix::GCTP {

void Ellipsoid::Publish(std::ostream& stream, const char*) const {
    stream << "tarvix::GCTP::Ellipsoid::Publish( ) - not yet implemented." << std::endl;
}

void Ellipsoid::Print(std::ostream& stream, const char* prefix) const {
    const char* p = PrefixText(prefix);
    stream << p << "Ellipsoid - (0x";
    WriteAddress(stream, this);
    stream << "):  " << std::endl;
    stream << p << "\tName:          " << Name() << std::endl;
    stream << p << "\tSemiMajorAxis: " << SemiMajorAxis() << std::endl;
    stream << p << "\tSemiMinorAxis: " << SemiMinorAxis() << std::endl;
    stream << p << "\tEccentricity:  " << Eccentricity() << std::endl;
}

// Axes of 5 and 4 give a ratio of 0.8 and a result of 0.36, so Eccentricity returns 0.6. A sphere
// gives 0. The minor axis must not exceed the major one, or the square root has no real value.
double Ellipsoid::EccentricitySquared() const {
    const double ratio = SemiMinorAxis() / SemiMajorAxis();
    return 1.0 - ratio * ratio;
}

double Ellipsoid::Eccentricity() const {
    return std::sqrt(EccentricitySquared());
}

// Copies the concrete type behind a base pointer; the caller owns the copy.
std::unique_ptr<Ellipsoid> EllipsoidWGS84::Clone() const {
    return std::make_unique<EllipsoidWGS84>(*this);
}

std::unique_ptr<Ellipsoid> EllipsoidStandardSphere::Clone() const {
    return std::make_unique<EllipsoidStandardSphere>(*this);
}

}  // namespace tarvix::GCTP
