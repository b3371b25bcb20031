#pragma once

#include <pybind11/pybind11.h>

namespace rayfold::python {

// Each adds its part of rayfold._core to the module.
void bindErrors(pybind11::module_& module);
void bindResultSet(pybind11::module_& module);
void bindPair(pybind11::module_& module);
// After bindPair: adds the channel calls to its Pair.
void bindChannel(pybind11::module_& module);
void bindGctp(pybind11::module_& module);
void bindAtmosphere(pybind11::module_& module);
void bindExport(pybind11::module_& module);

}  // namespace rayfold::python
