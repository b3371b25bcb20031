/*
 * Converts between geographic coordinates and the plane of one UTM zone. ChangeZone sets what
 * depends on the zone, the central meridian and false northing, while Initialize derives the
 * radii, series coefficients and the sphere flag from the ellipsoid; neither touches the other's
 * fields. Forward and Inverse choose the spherical or the series formulas by that flag, so the two
 * directions match as long as the ellipsoid and zone stay the same. The private helpers work in
 * radians, and the public methods do the conversion from and to degrees.
 */
#include <rayfold/gctp/TransformUTM.h>

#include <cmath>

#include <rayfold/gctp/ElementWriter.h>
#include <rayfold/gctp/Exception.h>
#include <rayfold/gctp/ProjectionMath.h>

// The forward and inverse equations and the Transverse Mercator series are those of the USGS
// General Cartographic Transformation Package (GCTP), UTM projection; the constants can be
// checked against its published source and against Snyder, "Map Projections: A Working Manual"
// (USGS Professional Paper 1395, 1987), pp. 60-64.

namespace tarvix::GCTP {

namespace {

constexpr const char* MODULE = "TransformUTM.cpp";
// The loop counts from 0 up to and including this value, so it makes at most seven passes.
constexpr int MAX_ITERATION = 6;

}  // namespace

TransformUTM::TransformUTM(int32_t zone, double scale_factor) : scale_factor_(scale_factor) {
    ChangeZone(zone);
    // Called directly because the base constructor cannot reach this override; without it the
    // radii would stay 0.
    Initialize();
}

void TransformUTM::ChangeZone(int32_t zone) {
    // Compared as 64 bits so that the most negative zone cannot overflow abs.
    const int64_t magnitude = std::abs(static_cast<int64_t>(zone));
    // Zone 0 has no hemisphere and no meridian, so it is refused along with magnitudes above 60.
    if (magnitude < 1 || magnitude > 60) {
        Raise<InvalidParameter>(MODULE, __LINE__, "tarvix::GCTP::TransformUTM::ChangeZone",
                                "Illegal zone number.");
    }
    zone_ = zone;
    // Zones are 6 degrees wide and numbered eastward from 180 west: zone 1 is centred on -177,
    // zone 31 on 3 and zone 60 on 177. The sign only selects the hemisphere.
    lon_center_ = static_cast<double>(6 * magnitude - 183) * D2R;
    // In a southern zone the equator lies at 10000000, which keeps northings south of it positive.
    false_northing_ = zone < 0 ? 10000000.0 : 0.0;
}

void TransformUTM::Initialize() {
    lat_origin_ = 0.0;
    false_easting_ = 500000.0;
    r_major_ = GetEllipsoid().SemiMajorAxis();
    r_minor_ = GetEllipsoid().SemiMinorAxis();
    es_ = GetEllipsoid().EccentricitySquared();
    e_ = GetEllipsoid().Eccentricity();
    e0_ = e0fn(es_);
    e1_ = e1fn(es_);
    e2_ = e2fn(es_);
    e3_ = e3fn(es_);
    // Needs lat_origin_ and the four coefficients set above; with the origin on the equator it
    // comes out as 0.
    ml0_ = r_major_ * mlfn(e0_, e1_, e2_, e3_, lat_origin_);
    // Second eccentricity squared, (a^2 - b^2) / b^2.
    esp_ = es_ / (1.0 - es_);
    // The standard sphere has es_ = 0 and sets the flag; WGS 84, at about 0.0067, is far above the
    // limit and uses the series.
    ind_ = es_ < 0.00001 ? 1.0 : 0.0;
}

std::unique_ptr<Transform> TransformUTM::Clone() const {
    auto copy = std::make_unique<TransformUTM>(*this);
    copy->Initialize();
    return copy;
}

TransformUTM& TransformUTM::Forward(double lon, double lat, double& x, double& y) {
    // The series uses this difference as a plain number, not just through sine and cosine, so it
    // has to be wrapped: in zone 1, longitude 179 is 356 degrees from -177 and must count as -4.
    const double delta_lon = adjust_lon(lon * D2R - lon_center_);
    const double phi = lat * D2R;
    if (ind_ != 0.0) {
        ForwardSphere(delta_lon, phi, x, y);
    } else {
        ForwardEllipsoid(delta_lon, phi, x, y);
    }
    return *this;
}

void TransformUTM::ForwardSphere(double delta_lon, double lat, double& x, double& y) const {
    // Sine of the angular distance from the central meridian.
    const double b = std::cos(lat) * std::sin(delta_lon);
    // At b = 1 or -1 the logarithm below is infinite and the square root in the divisor is 0.
    if (std::fabs(std::fabs(b) - 1.0) < EPSLN) {
        Raise<BoundsError>(MODULE, __LINE__, "tarvix::GCTP::TransformUTM::Forward",
                           "Point projects into infinity.");
    }
    // Like the package, the spherical case applies no false origin.
    x = 0.5 * r_major_ * scale_factor_ * std::log((1.0 + b) / (1.0 - b));
    double con = std::acos(std::cos(lat) * std::cos(delta_lon) / std::sqrt(1.0 - b * b));
    // acos gives only non-negative angles, so the southern hemisphere is restored from the
    // latitude.
    if (lat < 0.0) {
        con = -con;
    }
    y = r_major_ * scale_factor_ * (con - lat_origin_);
}

void TransformUTM::ForwardEllipsoid(double delta_lon, double lat, double& x, double& y) const {
    double sin_phi = 0.0;
    double cos_phi = 0.0;
    sincos(lat, sin_phi, cos_phi);
    // Longitude difference scaled by cos(latitude). The corrections below are powers of its
    // square, so they grow with distance from the central meridian.
    const double al = cos_phi * delta_lon;
    const double als = al * al;
    const double c = esp_ * cos_phi * cos_phi;
    const double tq = std::tan(lat);
    const double t = tq * tq;
    const double con = 1.0 - es_ * sin_phi * sin_phi;
    // Radius of curvature across the meridian at this latitude.
    const double n = r_major_ / std::sqrt(con);
    const double ml = r_major_ * mlfn(e0_, e1_, e2_, e3_, lat);
    // On the central meridian al is 0, so x is exactly false_easting_ and y reduces to the scaled
    // meridian distance plus the false northing.
    x = scale_factor_ * n * al *
            (1.0 +
             als / 6.0 *
                 (1.0 - t + c + als / 20.0 * (5.0 - 18.0 * t + t * t + 72.0 * c - 58.0 * esp_))) +
        false_easting_;
    y = scale_factor_ *
            (ml - ml0_ +
             n * tq *
                 (als * (0.5 + als / 24.0 *
                                   (5.0 - t + 9.0 * c + 4.0 * c * c +
                                    als / 30.0 *
                                        (61.0 - 58.0 * t + t * t + 600.0 * c - 330.0 * esp_))))) +
        false_northing_;
}

TransformUTM& TransformUTM::Inverse(double x, double y, double& lon, double& lat) {
    if (ind_ != 0.0) {
        InverseSphere(x, y, lon, lat);
    } else {
        InverseEllipsoid(x, y, lon, lat);
    }
    lon *= R2D;
    lat *= R2D;
    return *this;
}

void TransformUTM::InverseSphere(double x, double y, double& lon, double& lat) const {
    const double f = std::exp(x / (r_major_ * scale_factor_));
    // Hyperbolic sine of the scaled easting, which undoes the logarithm of ForwardSphere. As
    // there, no false origin takes part.
    const double g = 0.5 * (f - 1.0 / f);
    const double temp = lat_origin_ + y / (r_major_ * scale_factor_);
    const double h = std::cos(temp);
    const double con = std::sqrt((1.0 - h * h) / (1.0 + g * g));
    lat = asinz(con);
    // The square root dropped the sign, so it is taken back from the northing angle.
    if (temp < 0.0) {
        lat = -lat;
    }
    // Both zero means a pole, where any longitude fits; the central meridian is the chosen answer.
    if (g == 0.0 && h == 0.0) {
        lon = lon_center_;
    } else {
        // A northing angle past 90 degrees makes h negative, and atan2 then puts the point on the
        // opposite meridian.
        lon = adjust_lon(std::atan2(g, h) + lon_center_);
    }
}

// Latitude whose meridian distance is con (in units of r_major); a bounded iteration.
double TransformUTM::FootpointLatitude(double con) const {
    // The sine terms are small corrections, so con is already close to the answer. Each pass
    // solves the series for phi using the sines of the previous value.
    double phi = con;
    for (int iteration = 0; iteration <= MAX_ITERATION; ++iteration) {
        const double delta_phi = (con + e1_ * std::sin(2.0 * phi) - e2_ * std::sin(4.0 * phi) +
                                  e3_ * std::sin(6.0 * phi)) /
                                     e0_ -
                                 phi;
        phi += delta_phi;
        // A NaN fails this comparison in each pass and so ends in the error after the loop.
        if (std::fabs(delta_phi) <= EPSLN) {
            return phi;
        }
    }
    Raise<ConvergenceError>(MODULE, __LINE__, "tarvix::GCTP::TransformUTM::Inverse",
                            "Latitude failed to converge.");
}

void TransformUTM::InverseEllipsoid(double x, double y, double& lon, double& lat) const {
    x -= false_easting_;
    y -= false_northing_;
    // Undoes the scale and the radius, leaving the meridian distance on the unit ellipsoid that
    // FootpointLatitude expects.
    const double phi = FootpointLatitude((ml0_ + y / scale_factor_) / r_major_);
    // At or beyond a pole the longitude formula would divide by a vanishing cosine, so the result
    // is pinned to the pole on the side given by y. The values stay in radians, since Inverse
    // converts them after this return.
    if (std::fabs(phi) >= HALF_PI) {
        lat = sign(y) * HALF_PI;
        lon = lon_center_;
        return;
    }
    double sin_phi = 0.0;
    double cos_phi = 0.0;
    sincos(phi, sin_phi, cos_phi);
    const double tan_phi = std::tan(phi);
    const double c = esp_ * cos_phi * cos_phi;
    const double cs = c * c;
    const double t = tan_phi * tan_phi;
    const double ts = t * t;
    const double con = 1.0 - es_ * sin_phi * sin_phi;
    const double n = r_major_ / std::sqrt(con);
    // Radius of curvature along the meridian; n is the one across it.
    const double r = n * (1.0 - es_) / con;
    // Easting as an angle. When it is 0 the corrections vanish, leaving lat = phi and lon =
    // lon_center_.
    const double d = x / (n * scale_factor_);
    const double ds = d * d;
    lat = phi -
          (n * tan_phi * ds / r) *
              (0.5 - ds / 24.0 *
                         (5.0 + 3.0 * t + 10.0 * c - 4.0 * cs - 9.0 * esp_ -
                          ds / 30.0 *
                              (61.0 + 90.0 * t + 298.0 * c + 45.0 * ts - 252.0 * esp_ - 3.0 * cs)));
    lon = adjust_lon(
        lon_center_ +
        (d *
         (1.0 - ds / 6.0 *
                    (1.0 + 2.0 * t + c -
                     ds / 20.0 * (5.0 - 2.0 * c + 28.0 * t - 3.0 * cs + 8.0 * esp_ + 24.0 * ts))) /
         cos_phi));
}

void TransformUTM::Print(std::ostream& stream, const char* prefix) const {
    Transform::Print(stream, prefix);
    stream << "\tCenter Longitude (radians): " << lon_center_ << std::endl;
    stream << "\tLatitude Origin (radians):  " << lat_origin_ << std::endl;
    stream << "\tScale Factor:               " << scale_factor_ << std::endl;
    stream << "\tUTM Zone                    " << zone_ << std::endl;
    stream << "\tFalse Easting (meters):     " << false_easting_ << std::endl;
    stream << "\tFalse Northing (meters):    " << false_northing_ << std::endl;
}

// The zone is written with its sign, so a southern zone reads back as negative; the angles go out
// in degrees.
void TransformUTM::Publish(std::ostream& stream, const char* element_name) const {
    ElementWriter(element_name == nullptr ? "UTM" : element_name)
        .Attribute("centerLon", lon_center_ * R2D)
        .Attribute("trueScaleLat", lat_origin_ * R2D)
        .Attribute("scale_factor", scale_factor_)
        .Attribute("zone", static_cast<int>(zone_))
        .Attribute("falseEasting", false_easting_)
        .Attribute("falseNorthing", false_northing_)
        .Write(stream);
}

}  // namespace tarvix::GCTP
