// toCartesian of the three point classes: every point into the result set's local frame.
// Projection exceptions pass through to the caller; a missing projection is reported as false
// rather than dereferenced.
#include <rayfold/binary/GeoPoint.h>
#include <rayfold/gctp/Transform.h>

namespace tarvix::binary {

bool CartesianPoint::toCartesian(GCTP::Transform*, GCTP::Transform*, double& outX, double& outY,
                                 double& outZ) const {
    outX = x;
    outY = y;
    outZ = z;
    return true;
}

bool LatLonPoint::toCartesian(GCTP::Transform* local, GCTP::Transform*, double& x, double& y,
                              double& z) const {
    if (local == nullptr) {
        return false;
    }
    local->Forward(longitude, latitude, x, y);
    z = height;
    return true;
}

bool UTMPoint::toCartesian(GCTP::Transform* local, GCTP::Transform* utm, double& x, double& y,
                           double& z) const {
    if (local == nullptr || utm == nullptr) {
        return false;
    }
    double lon = 0.0;
    double lat = 0.0;
    utm->Inverse(easting, northing, lon, lat);
    local->Forward(lon, lat, x, y);
    z = height;
    return true;
}

}  // namespace tarvix::binary
