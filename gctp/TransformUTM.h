#pragma once

#include <cstdint>

#include <rayfold/gctp/Transform.h>

namespace tarvix::GCTP {

// Universal Transverse Mercator projection of one zone. Spherical formulas while the
// ellipsoid is (nearly) a sphere, the Transverse Mercator series otherwise.
class TransformUTM : public Transform {
  public:
    // zone: 1..60 north, -1..-60 south; throws InvalidParameter otherwise.
    TransformUTM(int32_t zone, double scale_factor);

    void Publish(std::ostream& stream, const char* element_name = nullptr) const override;
    void Print(std::ostream& stream, const char* prefix = nullptr) const override;
    // Throws BoundsError on the sphere for a point 90 degrees off the central meridian.
    TransformUTM& Forward(double lon, double lat, double& x, double& y) override;
    // Throws ConvergenceError when the footpoint latitude does not converge (NaN or infinite
    // northing).
    TransformUTM& Inverse(double x, double y, double& lon, double& lat) override;
    const char* Name() const override { return "Universal Transverse Mercator"; }
    std::unique_ptr<Transform> Clone() const override;
    void Initialize() override;

    // Sets the zone, its central meridian and false northing; derived parameters stay. Throws
    // InvalidParameter for a zone outside 1..60 and -60..-1, leaving the projection unchanged.
    void ChangeZone(int32_t zone);

    int32_t zone() const { return zone_; }
    double lon_center() const { return lon_center_; }  // radians
    double false_easting() const { return false_easting_; }
    double false_northing() const { return false_northing_; }
    double scale_factor() const { return scale_factor_; }
    bool spherical() const { return ind_ != 0.0; }

  private:
    void ForwardSphere(double delta_lon, double lat, double& x, double& y) const;
    void ForwardEllipsoid(double delta_lon, double lat, double& x, double& y) const;
    void InverseSphere(double x, double y, double& lon, double& lat) const;
    void InverseEllipsoid(double x, double y, double& lon, double& lat) const;
    double FootpointLatitude(double con) const;

    double r_major_ = 0.0;
    double r_minor_ = 0.0;
    double scale_factor_ = 0.0;
    double lon_center_ = 0.0;
    double lat_origin_ = 0.0;
    double e0_ = 0.0;
    double e1_ = 0.0;
    double e2_ = 0.0;
    double e3_ = 0.0;
    double e_ = 0.0;
    double es_ = 0.0;
    double esp_ = 0.0;
    double ml0_ = 0.0;
    double false_northing_ = 0.0;
    double false_easting_ = 0.0;
    double ind_ = 0.0;
    int32_t zone_ = 0;
};

}  // namespace tarvix::GCTP
