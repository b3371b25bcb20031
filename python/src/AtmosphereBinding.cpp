// rayfold.atmosphere: the refractive index of moist air over numpy arrays (broadcast).
#include <complex>

#include <pybind11/complex.h>
#include <pybind11/numpy.h>

#include <rayfold/atmosphere/AtmosphericRefractiveIndex.h>

#include "Bindings.h"

namespace py = pybind11;

namespace rayfold::python {

namespace {

using Values = py::array_t<double, py::array::c_style | py::array::forcecast>;

// The model costs microseconds per point, so the loop runs with the GIL released.
py::array_t<std::complex<double>> refractiveIndex(const py::object& frequency,
                                                  const py::object& pressure,
                                                  const py::object& temperature,
                                                  const py::object& humidity) {
    // A scalar frequency with three temperatures becomes arrays of three values each. Shapes that
    // do not fit together raise numpy's own error here, before any work is done.
    const py::tuple all = py::module_::import("numpy").attr("broadcast_arrays")(
        frequency, pressure, temperature, humidity);
    // Broadcast views may repeat one element through a zero stride. Converting to contiguous
    // doubles lets the loop below index raw pointers by k.
    const Values f = Values::ensure(all[0]), p = Values::ensure(all[1]), t = Values::ensure(all[2]),
                 h = Values::ensure(all[3]);
    // Four scalars give an empty shape and a size of 1, so the loop runs once and fills a
    // zero-dimensional array.
    py::array_t<std::complex<double>> n(std::vector<py::ssize_t>(f.shape(), f.shape() + f.ndim()));
    // Pointers and count are taken while the lock is held; f, p, t and h keep the buffers alive
    // during the loop.
    const double *fs = f.data(), *ps = p.data(), *ts = t.data(), *hs = h.data();
    std::complex<double>* out = n.mutable_data();
    const py::ssize_t count = f.size();
    {
        // Nothing in this scope may touch a Python object. The lock is taken back at the closing
        // brace, also when an exception leaves the loop.
        py::gil_scoped_release release;
        for (py::ssize_t k = 0; k < count; ++k) {
            out[k] = tarvix::atmosphere::atmosphericRefractiveIndex(fs[k], ps[k], ts[k], hs[k]);
        }
    }
    return n;
}

}  // namespace

void bindAtmosphere(py::module_& module) {
    module.def("refractive_index", &refractiveIndex, py::arg("frequency_hz"),
               py::arg("pressure_hpa"), py::arg("temperature_c"), py::arg("humidity_percent"),
               "Complex refractive index n' + i n'' of moist air (n'' <= 0 when the air "
               "absorbs), complex128 of the arguments' broadcast shape. frequency_hz in Hz, "
               "pressure_hpa total pressure in hPa, temperature_c in degrees Celsius, "
               "humidity_percent relative humidity in percent (below 0 counts as 0); a "
               "non-finite argument gives NaN in both parts. Runs with the interpreter lock "
               "released.");
    // py::vectorize supplies the broadcasting and returns a plain number for a scalar argument.
    // Unlike refractive_index, its loop keeps the interpreter lock.
    module.def("saturation_vapour_pressure",
               py::vectorize(&tarvix::atmosphere::saturationVapourPressure),
               py::arg("temperature_c"),
               "Saturation vapour pressure in hPa at temperature_c (degrees Celsius): over water "
               "above -40, over ice at or below.");
}

}  // namespace rayfold::python
