/*
 * Describes the record structs to numpy as structured dtypes and gives each field its Python
 * column name. bindPair calls this before it defines the queries that return such records.
 */
#include "NumpyArrays.h"

namespace rayfold::python {

void registerRecordTypes() {
    // Offsets and types come from the struct itself; a field added there stays invisible to Python
    // until it is listed here.
    PYBIND11_NUMPY_DTYPE_EX(CirRecord, pathId, "path_id", sourceId, "source_id", power, "power_w",
                            phase, "phase_rad", timeOfArrival, "toa_s");
    PYBIND11_NUMPY_DTYPE_EX(AngleRecord, pathId, "path_id", sourceId, "source_id", aoaPhi,
                            "aoa_phi_rad", aoaTheta, "aoa_theta_rad", aodPhi, "aod_phi_rad",
                            aodTheta, "aod_theta_rad", power, "power_w");
    PYBIND11_NUMPY_DTYPE_EX(RadarCrossSectionRecord, sigma1, "sigma1_db", phase1, "phase1_rad",
                            sigma2, "sigma2_db", phase2, "phase2_rad");
    PYBIND11_NUMPY_DTYPE_EX(TimedRadarCrossSectionRecord, sigma1, "sigma1_db", phase1, "phase1_rad",
                            sigma2, "sigma2_db", phase2, "phase2_rad", timeOfArrival, "toa_s");
}

}  // namespace rayfold::python
