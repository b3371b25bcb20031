// rayfold.gctp: the projections over numpy arrays, one C++ call per point, no Python loop.
#include <memory>
#include <string>

#include <pybind11/numpy.h>

#include <rayfold/gctp/Ellipsoid.h>
#include <rayfold/gctp/Exception.h>
#include <rayfold/gctp/TransformAzimuthalEquidistant.h>
#include <rayfold/gctp/TransformUTM.h>

#include "Bindings.h"

namespace py = pybind11;

namespace rayfold::python {

namespace {

using tarvix::GCTP::Transform;
using Coordinates = py::array_t<double, py::array::c_style | py::array::forcecast>;

// One projection with its ellipsoid. Each call projects on its own clone with the GIL released,
// so threads may share a projection.
class Projection {
  public:
    // The unique_ptr member makes the class movable but not copyable, so each Projection is the
    // sole owner of its transform.
    explicit Projection(std::unique_ptr<Transform> transform) : transform_(std::move(transform)) {}

    py::tuple forward(const py::object& lon, const py::object& lat, const std::string& errors) {
        return apply(lon, lat, errors, true);
    }
    py::tuple inverse(const py::object& x, const py::object& y, const std::string& errors) {
        return apply(x, y, errors, false);
    }
    const Transform& transform() const { return *transform_; }

  private:
    // first and second are longitude and latitude when forward is true, x and y otherwise; the
    // outputs are the other pair.
    py::tuple apply(const py::object& first, const py::object& second, const std::string& errors,
                    bool forward);

    std::unique_ptr<Transform> transform_;
};

// Names are matched exactly: "WGS84" is refused with a ValueError.
std::unique_ptr<tarvix::GCTP::Ellipsoid> ellipsoidNamed(const std::string& name) {
    if (name == "wgs84") {
        return std::make_unique<tarvix::GCTP::EllipsoidWGS84>();
    }
    if (name == "sphere") {
        return std::make_unique<tarvix::GCTP::EllipsoidStandardSphere>();
    }
    throw py::value_error("ellipsoid is 'wgs84' or 'sphere'");
}

std::unique_ptr<Transform> onEllipsoid(std::unique_ptr<Transform> transform,
                                       const std::string& ellipsoid) {
    // The ellipsoid is a temporary, destroyed at the end of this statement, so whatever
    // SetEllipsoid needs from it has to be taken during the call.
    transform->SetEllipsoid(*ellipsoidNamed(ellipsoid));
    return transform;
}

std::string messagesOf(const tarvix::GCTP::Exception& error) {
    std::string text;
    for (const std::string& message : error.Messages()) {
        text += (text.empty() ? "" : "; ") + message;
    }
    return text;
}

py::tuple Projection::apply(const py::object& first, const py::object& second,
                            const std::string& errors, bool forward) {
    // Checked before any work, so a misspelt mode fails even when every point would project.
    if (errors != "raise" && errors != "nan") {
        throw py::value_error("errors is 'raise' or 'nan'");
    }
    // Shapes (3, 1) and (4,) become (3, 4), and a scalar stretches to the other argument's shape;
    // shapes that do not fit raise from numpy. Afterwards both arrays have the same shape.
    const py::tuple both = py::module_::import("numpy").attr("broadcast_arrays")(first, second);
    // Broadcast arrays can be views that repeat elements through zero strides. Conversion to
    // contiguous C-order doubles lets the loop walk both inputs with one index.
    const Coordinates a = Coordinates::ensure(both[0]);
    const Coordinates b = Coordinates::ensure(both[1]);
    // The outputs are allocated here because creating arrays needs the GIL. The shape of a serves
    // for both, as b shares it.
    Coordinates outA(std::vector<py::ssize_t>(a.shape(), a.shape() + a.ndim()));
    Coordinates outB(std::vector<py::ssize_t>(a.shape(), a.shape() + a.ndim()));
    const double* in1 = a.data();
    const double* in2 = b.data();
    double* out1 = outA.mutable_data();
    double* out2 = outB.mutable_data();
    const py::ssize_t count = a.size();
    // -1 means that no point has failed; otherwise this is the index of the first failure, counted
    // over the flattened C-order arrays.
    py::ssize_t failedAt = -1;
    std::string failure;
    // The stored transform is only cloned, so concurrent calls on one Projection do not share the
    // object that does the projecting.
    const std::unique_ptr<Transform> transform = transform_->Clone();
    {
        // From here to the end of the block only raw pointers and C++ objects may be used. The
        // arrays above stay in scope and keep the buffers alive.
        py::gil_scoped_release release;
        for (py::ssize_t k = 0; k < count; ++k) {
            try {
                if (forward) {
                    transform->Forward(in1[k], in2[k], out1[k], out2[k]);
                } else {
                    transform->Inverse(in1[k], in2[k], out1[k], out2[k]);
                }
            } catch (const tarvix::GCTP::Exception& error) {
                // Both outputs are overwritten, so a point that failed after one value was written
                // does not show half a result.
                out1[k] = out2[k] = std::nan("");
                // Only the first failure keeps its messages: with failures at 2 and 5 the error
                // reads "point 2: ..." and both points hold NaN.
                if (failedAt < 0) {
                    failedAt = k;
                    failure = messagesOf(error);
                }
            }
        }
    }
    // Raising has to wait until the GIL is held again, so the loop runs to its end even in "raise"
    // mode.
    if (failedAt >= 0 && errors == "raise") {
        const py::object type = py::module_::import("rayfold._errors").attr("ProjectionError");
        // The Python error is set directly, not left to the translator of bindErrors, so that the
        // message can name the point. error_already_set then picks up the pending error and
        // carries it through C++.
        PyErr_SetObject(type.ptr(),
                        py::str("point " + std::to_string(failedAt) + ": " + failure).ptr());
        throw py::error_already_set();
    }
    return py::make_tuple(outA, outB);
}

const char kForwardDoc[] =
    "(lon, lat) in degrees -> (x, y) in metres (easting, northing): arrays of the broadcast "
    "shape. errors='raise' raises rayfold.ProjectionError naming the first point outside the "
    "projection's domain; errors='nan' gives NaN for such points.";
const char kInverseDoc[] =
    "(x, y) in metres -> (lon, lat) in degrees: arrays of the broadcast shape; errors as for "
    "forward().";

}  // namespace

// No constructor is exposed, so Python gets a Projection from the two factory functions below. The
// class is registered before them so that their generated signatures can name it.
void bindGctp(py::module_& module) {
    py::class_<Projection>(module, "Projection", "A map projection on one ellipsoid.")
        .def("forward", &Projection::forward, py::arg("lon"), py::arg("lat"),
             py::arg("errors") = "raise", kForwardDoc)
        .def("inverse", &Projection::inverse, py::arg("x"), py::arg("y"),
             py::arg("errors") = "raise", kInverseDoc)
        .def_property_readonly(
            "name", [](const Projection& p) { return std::string(p.transform().Name()); },
            "The projection's name.");
    // Nothing is caught here: a GCTP exception from the constructor travels to the translator of
    // bindErrors and becomes ProjectionError. The ellipsoid has to be set before the transform is
    // wrapped, as Projection offers no way to change it later.
    module.def(
        "UTM",
        [](int32_t zone, double scale, const std::string& ellipsoid) {
            return Projection(
                onEllipsoid(std::make_unique<tarvix::GCTP::TransformUTM>(zone, scale), ellipsoid));
        },
        py::arg("zone"), py::arg("scale_factor") = 0.9996, py::arg("ellipsoid") = "wgs84",
        "Universal Transverse Mercator of one zone: 1..60 north, -1..-60 south (another zone "
        "raises rayfold.ProjectionError), scale factor on the central meridian; forward() "
        "takes longitude and latitude in degrees and gives easting and northing in metres. "
        "ellipsoid: 'wgs84' or 'sphere' (radius 6370997 m).");
    // Built in the same order as UTM: transform, ellipsoid, wrapper. Only the centre is required;
    // the false origin defaults to zero.
    module.def(
        "AzimuthalEquidistant",
        [](double lon, double lat, double easting, double northing, const std::string& ellipsoid) {
            return Projection(
                onEllipsoid(std::make_unique<tarvix::GCTP::TransformAzimuthalEquidistant>(
                                lon, lat, easting, northing),
                            ellipsoid));
        },
        py::arg("center_lon"), py::arg("center_lat"), py::arg("false_easting") = 0.0,
        py::arg("false_northing") = 0.0, py::arg("ellipsoid") = "wgs84",
        "Spherical azimuthal equidistant projection centred on (center_lon, center_lat) in "
        "degrees, false easting and northing in metres; the sphere's radius is the ellipsoid's "
        "semi-major axis. The result set's local frame is AzimuthalEquidistant(origin "
        "longitude, origin latitude) on 'wgs84'.");
}

}  // namespace rayfold::python
