/*
 * Manages the ellipsoid that a projection owns, from the default sphere through copying to
 * replacement. Each copy clones it, so no two projections share one.
 */
#include <rayfold/gctp/Transform.h>

#include <string>

#include <rayfold/gctp/AddressText.h>

namespace tarvix::GCTP {

Transform::Transform() : ellipsoid_(std::make_unique<EllipsoidStandardSphere>()) {}

Transform::Transform(const Transform& other) : Base(other), ellipsoid_(other.ellipsoid_->Clone()) {}

Transform& Transform::operator=(const Transform& other) {
    if (this != &other) {
        // The clone is made before the old ellipsoid is released, so a throwing Clone leaves this
        // object as it was.
        ellipsoid_ = other.ellipsoid_->Clone();
    }
    return *this;
}

void Transform::SetEllipsoid(const Ellipsoid& ellipsoid) {
    ellipsoid_ = ellipsoid.Clone();
    // Must follow the swap, because the derived class reads its radii back through GetEllipsoid().
    Initialize();
}

void Transform::Print(std::ostream& stream, const char* prefix) const {
    const std::string p = PrefixText(prefix);
    stream << p << "Transform - (0x";
    WriteAddress(stream, this);
    stream << "):  " << std::endl;
    stream << p << "\tName:          " << Name() << std::endl;
    stream << p << "\tEllipsoid:" << std::endl;
    ellipsoid_->Print(stream, (p + "\t").c_str());
}

}  // namespace tarvix::GCTP
