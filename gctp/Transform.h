#pragma once

#include <ostream>
#include <string>

namespace tarvix::GCTP {

// Provisional interface; the projection library completes it.
class Transform {
  public:
    virtual ~Transform() = default;
    // lon, lat in degrees -> x (easting), y (northing) in metres.
    virtual Transform& Forward(double lon, double lat, double& x, double& y) = 0;
    // x, y in metres -> lon, lat in degrees.
    virtual Transform& Inverse(double x, double y, double& lon, double& lat) = 0;
};

}  // namespace tarvix::GCTP
