#pragma once

#include <memory>

#include <rayfold/gctp/Base.h>
#include <rayfold/gctp/Ellipsoid.h>

namespace tarvix::GCTP {

// A map projection on one ellipsoid it owns. Geographic angles in degrees, plane in metres.
// Starts on the standard sphere; every SetEllipsoid re-derives the projection's parameters.
class Transform : public Base {
  public:
    ~Transform() override = default;

    // Common part of every projection's print-out.
    void Print(std::ostream& stream, const char* prefix = nullptr) const override;

    // lon, lat (degrees) -> x easting, y northing (metres). Throws an Exception (InvalidParameter,
    // BoundsError) for a point the projection cannot map; each projection says which.
    virtual Transform& Forward(double lon, double lat, double& x, double& y) = 0;
    // x, y (metres) -> lon, lat (degrees). Throws an Exception (InvalidParameter,
    // ConvergenceError) for a point the projection cannot map; each projection says which.
    virtual Transform& Inverse(double x, double y, double& lon, double& lat) = 0;
    virtual const char* Name() const = 0;
    // Same parameters, own copy of the ellipsoid.
    virtual std::unique_ptr<Transform> Clone() const = 0;
    // Recomputes what derives from the ellipsoid.
    virtual void Initialize() = 0;

    const Ellipsoid& GetEllipsoid() const { return *ellipsoid_; }
    // Keeps a clone of ellipsoid, then re-initialises.
    void SetEllipsoid(const Ellipsoid& ellipsoid);

  protected:
    Transform();
    Transform(const Transform& other);
    Transform& operator=(const Transform& other);

  private:
    std::unique_ptr<Ellipsoid> ellipsoid_;
};

}  // namespace tarvix::GCTP
