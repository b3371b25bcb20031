/*
 * Builds the _core extension module when Python imports it: the bind functions add their classes
 * and functions to the module itself or, for gctp and atmosphere, to a submodule of their own.
 */
#include <pybind11/pybind11.h>

#include "Bindings.h"

PYBIND11_MODULE(_core, module) {
    module.doc() = "The compiled part of rayfold; use the rayfold package, not this module.";
    rayfold::python::bindErrors(module);
    rayfold::python::bindPair(module);
    rayfold::python::bindChannel(module);
    rayfold::python::bindResultSet(module);
    rayfold::python::bindExport(module);
    pybind11::module_ gctp = module.def_submodule("gctp", "Map projections over numpy arrays.");
    rayfold::python::bindGctp(gctp);
    pybind11::module_ atmosphere =
        module.def_submodule("atmosphere", "The moist-air refractive index over numpy arrays.");
    rayfold::python::bindAtmosphere(atmosphere);
}
