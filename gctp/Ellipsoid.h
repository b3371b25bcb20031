/*
 * Gives the projections the earth's axes through an abstract shape with two fixed instances, one
 * flattened at the poles and one a true sphere. A holder keeps its own shape by calling Clone
 * through the base interface, so it need not know the concrete type.
 */
#pragma once

#include <memory>

#include <rayfold/gctp/Base.h>

namespace tarvix::GCTP {

// Shape of the earth a projection works on. Axes in metres.
class Ellipsoid : public Base {
  public:
    void Publish(std::ostream& stream, const char* element_name = nullptr) const override;
    void Print(std::ostream& stream, const char* prefix = nullptr) const override;

    virtual double SemiMajorAxis() const = 0;
    virtual double SemiMinorAxis() const = 0;
    // 1 - (b / a)^2.
    virtual double EccentricitySquared() const;
    virtual double Eccentricity() const;
    virtual const char* Name() const = 0;
    virtual std::unique_ptr<Ellipsoid> Clone() const = 0;
};

class EllipsoidWGS84 final : public Ellipsoid {
  public:
    double SemiMajorAxis() const override { return 6378137.0; }
    double SemiMinorAxis() const override { return 6356752.314245; }
    const char* Name() const override { return "WGS '84"; }
    std::unique_ptr<Ellipsoid> Clone() const override;
};

class EllipsoidStandardSphere final : public Ellipsoid {
  public:
    // Equal axes make 1 - (b / a)^2 zero, which is what sends TransformUTM to its spherical
    // formulas.
    double SemiMajorAxis() const override { return 6370997.0; }
    double SemiMinorAxis() const override { return 6370997.0; }
    const char* Name() const override { return "Standard Sphere of radius 6370997 meters"; }
    std::unique_ptr<Ellipsoid> Clone() const override;
};

}  // namespace tarvix::GCTP
