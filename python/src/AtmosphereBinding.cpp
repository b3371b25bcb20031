// rayfold.atmosphere: the refractive index of moist air over numpy arrays (broadcast).
#include <pybind11/complex.h>
#include <pybind11/numpy.h>

#include <rayfold/atmosphere/AtmosphericRefractiveIndex.h>

#include "Bindings.h"

namespace py = pybind11;

namespace rayfold::python {

void bindAtmosphere(py::module_& module) {
    module.def("refractive_index", py::vectorize(&tarvix::atmosphere::atmosphericRefractiveIndex),
               py::arg("frequency_hz"), py::arg("pressure_hpa"), py::arg("temperature_c"),
               py::arg("humidity_percent"),
               "Complex refractive index n' + i n'' of moist air (n'' <= 0 when the air "
               "absorbs), complex128 of the arguments' broadcast shape. frequency_hz in Hz, "
               "pressure_hpa total pressure in hPa, temperature_c in degrees Celsius, "
               "humidity_percent relative humidity in percent (below 0 counts as 0); a "
               "non-finite argument gives NaN in both parts.");
    module.def("saturation_vapour_pressure",
               py::vectorize(&tarvix::atmosphere::saturationVapourPressure),
               py::arg("temperature_c"),
               "Saturation vapour pressure in hPa at temperature_c (degrees Celsius): over water "
               "above -40, over ice at or below.");
}

}  // namespace rayfold::python
