/*
 * Maps between longitude and latitude and a plane on which distances from the centre point are
 * true to scale. Forward finds the angle between centre and point and stretches the direction
 * components by it; Inverse turns the plane distance back into that angle and leaves the longitude
 * to InverseLongitude. Both rely on the sine and cosine of the centre latitude, fixed at
 * construction, and on the radius, which Initialize refreshes when the ellipsoid changes. Angles
 * are kept in radians and converted at the public boundary.
 */
#include <rayfold/gctp/TransformAzimuthalEquidistant.h>

#include <cmath>

#include <rayfold/gctp/ElementWriter.h>
#include <rayfold/gctp/Exception.h>
#include <rayfold/gctp/Format.h>
#include <rayfold/gctp/ProjectionMath.h>

// The spherical forward and inverse equations of the USGS General Cartographic Transformation
// Package (GCTP), azimuthal equidistant projection; see also Snyder, "Map Projections: A Working
// Manual" (USGS Professional Paper 1395, 1987), pp. 191-202.

namespace tarvix::GCTP {

namespace {

constexpr const char* MODULE = "TransformAzimuthalEquidistant.cpp";

}  // namespace

TransformAzimuthalEquidistant::TransformAzimuthalEquidistant(double center_lon, double center_lat,
                                                             double false_easting,
                                                             double false_northing)
    : lon_center_(center_lon * D2R),
      lat_origin_(center_lat * D2R),
      false_easting_(false_easting),
      false_northing_(false_northing) {
    sincos(lat_origin_, sin_p12_, cos_p12_);
    // The base constructor has already installed the standard sphere, so the radius starts at
    // 6370997 until SetEllipsoid is called.
    r_major_ = GetEllipsoid().SemiMajorAxis();
}

void TransformAzimuthalEquidistant::Initialize() {
    r_major_ = GetEllipsoid().SemiMajorAxis();
}

std::unique_ptr<Transform> TransformAzimuthalEquidistant::Clone() const {
    auto copy = std::make_unique<TransformAzimuthalEquidistant>(*this);
    copy->Initialize();
    return copy;
}

TransformAzimuthalEquidistant& TransformAzimuthalEquidistant::Forward(double lon, double lat,
                                                                      double& x, double& y) {
    // Wrapping takes the short way round: centre 170 and point -170 differ by -340 degrees, which
    // becomes 20.
    const double delta_lon = adjust_lon(lon * D2R - lon_center_);
    double sin_phi = 0.0;
    double cos_phi = 0.0;
    sincos(lat * D2R, sin_phi, cos_phi);
    double sin_dlon = 0.0;
    double cos_dlon = 0.0;
    sincos(delta_lon, sin_dlon, cos_dlon);
    // Cosine of the angular distance between centre and point.
    const double g = sin_p12_ * sin_phi + cos_p12_ * cos_phi * cos_dlon;
    double ksp = 1.0;
    // Near g = 1 the point is the centre, where z / sin(z) tends to 1, the value ksp already has.
    // Near g = -1 it is the antipode, which every direction reaches, so no single plane point
    // exists. Taking both cases out here also keeps acos away from a g that rounding pushed past
    // 1.
    if (std::fabs(std::fabs(g) - 1.0) < EPSLN) {
        if (g < 0.0) {
            Raise<InvalidParameter>(
                MODULE, __LINE__, "tarvix::GCTP::TransformAzimuthalEquidistant::Forward",
                FormatText("Point projects into a circle of radius = %12.2lf", PI * r_major_));
        }
    } else {
        const double z = std::acos(g);
        // Turns the sine of the distance into the distance itself: 90 degrees from the centre, z
        // is 1.5708 and sin(z) is 1, so the point lies 1.5708 radii out.
        ksp = z / std::sin(z);
    }
    x = false_easting_ + r_major_ * ksp * cos_phi * sin_dlon;
    y = false_northing_ + r_major_ * ksp * (cos_p12_ * sin_phi - sin_p12_ * cos_phi * cos_dlon);
    return *this;
}

TransformAzimuthalEquidistant& TransformAzimuthalEquidistant::Inverse(double x, double y,
                                                                      double& lon, double& lat) {
    x -= false_easting_;
    y -= false_northing_;
    const double rh = std::sqrt(x * x + y * y);
    // Half the circumference is the farthest any point can be from the centre, about 20015 km on
    // the standard sphere.
    if (rh > PI * r_major_) {
        Raise<InvalidParameter>(MODULE, __LINE__,
                                "tarvix::GCTP::TransformAzimuthalEquidistant::Inverse",
                                "Invalid input data for this transform.");
    }
    const double z = rh / r_major_;
    // At the centre there is no azimuth, and the latitude formula below would divide by zero.
    if (std::fabs(rh) <= EPSLN) {
        lat = lat_origin_;
        lon = lon_center_;
    } else {
        lat = asinz(std::cos(z) * sin_p12_ + y * std::sin(z) * cos_p12_ / rh);
        lon = InverseLongitude(x, y, rh, z, lat);
    }
    lon *= R2D;
    lat *= R2D;
    return *this;
}

double TransformAzimuthalEquidistant::InverseLongitude(double x, double y, double rh, double z,
                                                       double lat) const {
    // With the centre at a pole, both atan2 arguments of the general formula shrink to about zero
    // and carry no direction.
    if (std::fabs(std::fabs(lat_origin_) - HALF_PI) <= EPSLN) {
        // Centre at a pole: the azimuth alone gives the longitude.
        return lat_origin_ >= 0.0 ? adjust_lon(lon_center_ + std::atan2(x, -y))
                                  : adjust_lon(lon_center_ - std::atan2(-x, y));
    }
    // Equals cos(lat) * cos(longitude difference) * cos_p12_, so its sign tells whether the point
    // is on the far side of the centre meridian.
    const double con = std::cos(z) - sin_p12_ * std::sin(lat);
    if (std::fabs(con) < EPSLN && std::fabs(x) < EPSLN) {
        return lon_center_;
    }
    // Both arguments carry the same positive factor rh, which avoids a division and leaves the
    // quadrant intact.
    return adjust_lon(lon_center_ + std::atan2(x * std::sin(z) * cos_p12_, con * rh));
}

void TransformAzimuthalEquidistant::Print(std::ostream& stream, const char* prefix) const {
    Transform::Print(stream, prefix);
    stream << "\tFalse Easting (meters):     " << false_easting_ << std::endl;
    stream << "\tFalse Northing (meters):    " << false_northing_ << std::endl;
    stream << "\tr_major =     " << r_major_ << std::endl;
    stream << "\tlon_center =  " << lon_center_ << std::endl;
    stream << "\tlat_origin =  " << lat_origin_ << std::endl;
    stream << "\tsin_p12 =     " << sin_p12_ << std::endl;
    stream << "\tcos_p12 =     " << cos_p12_ << std::endl;
}

// Writes the centre in degrees, the unit the constructor takes, while Print shows the stored
// radians.
void TransformAzimuthalEquidistant::Publish(std::ostream& stream, const char* element_name) const {
    ElementWriter(element_name == nullptr ? "AzimuthalEquidistant" : element_name)
        .Attribute("centerLon", lon_center_ * R2D)
        .Attribute("centerLat", lat_origin_ * R2D)
        .Attribute("falseEasting", false_easting_)
        .Attribute("falseNorthing", false_northing_)
        .Write(stream);
}

}  // namespace tarvix::GCTP
