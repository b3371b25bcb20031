#pragma once

#include <rayfold/gctp/Transform.h>

namespace tarvix::GCTP {

// Spherical azimuthal equidistant projection (sphere radius: the ellipsoid's semi-major axis):
// (x, y) is the great-circle distance from the centre along the azimuth to the point.
class TransformAzimuthalEquidistant : public Transform {
  public:
    // Centre longitude and latitude (degrees), false easting and northing (metres).
    TransformAzimuthalEquidistant(double center_lon, double center_lat, double false_easting,
                                  double false_northing);

    void Publish(std::ostream& stream, const char* element_name = nullptr) const override;
    void Print(std::ostream& stream, const char* prefix = nullptr) const override;
    // Throws InvalidParameter for the antipode of the centre (within about 8e-4 degrees).
    TransformAzimuthalEquidistant& Forward(double lon, double lat, double& x, double& y) override;
    // Throws InvalidParameter for a point farther than pi * r_major from the centre.
    TransformAzimuthalEquidistant& Inverse(double x, double y, double& lon, double& lat) override;
    const char* Name() const override { return "Azimuthal Equidistant"; }
    std::unique_ptr<Transform> Clone() const override;
    void Initialize() override;

    double r_major() const { return r_major_; }
    double lon_center() const { return lon_center_; }  // radians
    double lat_origin() const { return lat_origin_; }  // radians

  private:
    double InverseLongitude(double x, double y, double rh, double z, double lat) const;

    double lon_center_ = 0.0;
    double lat_origin_ = 0.0;
    double false_easting_ = 0.0;
    double false_northing_ = 0.0;
    double r_major_ = 0.0;
    double sin_p12_ = 0.0;
    double cos_p12_ = 0.0;
};

}  // namespace tarvix::GCTP
