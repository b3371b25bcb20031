/*
 * Describes the record structs to pybind11 as numpy structured dtypes, so that a vector of records
 * can become a numpy array without converting its rows.
 */
#include "NumpyArrays.h"

namespace rayfold::python {

void registerRecordTypes() {
    // The quoted names are the fields Python callers use, so renaming one changes the public
    // interface. pybind11 refuses arrays of a struct that has not been registered.
    PYBIND11_NUMPY_DTYPE_EX(CirRecord, pathId, "path_id", sourceId, "source_id", power, "power_w",
                            phase, "phase_rad", timeOfArrival, "toa_s");
    PYBIND11_NUMPY_DTYPE_EX(AngleRecord, pathId, "path_id", sourceId, "source_id", aoaPhi,
                            "aoa_phi_rad", aoaTheta, "aoa_theta_rad", aodPhi, "aod_phi_rad",
                            aodTheta, "aod_theta_rad", power, "power_w");
    PYBIND11_NUMPY_DTYPE_EX(RadarCrossSectionRecord, sigma1, "sigma1_db", phase1, "phase1_rad",
                            sigma2, "sigma2_db", phase2, "phase2_rad");
    PYBIND11_NUMPY_DTYPE_EX(TimedRadarCrossSectionRecord, sigma1, "sigma1_db", phase1, "phase1_rad",
                            sigma2, "sigma2_db", phase2, "phase2_rad", timeOfArrival, "toa_s");
    // Offsets come from the struct, padding included: instance ends at byte 10, but paths starts
    // at byte 12.
    PYBIND11_NUMPY_DTYPE_EX(
        StatisticsRecord, point, "point", txElement, "tx_element", rxElement, "rx_element",
        instance, "instance", paths, "paths", power, "power_w", pathGain, "path_gain",
        strongestPower, "strongest_power_w", strongestToa, "strongest_toa_s", firstToa,
        "first_toa_s", meanDelay, "mean_delay_s", delaySpread, "delay_spread_s",
        arrivalAzimuthSpread, "asa_rad", departureAzimuthSpread, "asd_rad", arrivalZenithSpread,
        "zsa_rad", departureZenithSpread, "zsd_rad", kFactor, "k_factor", lineOfSight, "los");
}

}  // namespace rayfold::python
