#pragma once

#include <complex>

namespace tarvix::atmosphere {

// Complex refractive index n = n' + i n'' of moist air (n'' <= 0 when the air absorbs).
// frequencyHz in Hz, pressureHpa total pressure in hPa, temperatureC in degrees Celsius,
// humidityPercent relative humidity in percent (below 0 counts as 0). Any non-finite input
// gives NaN in both parts. Allocates nothing.
std::complex<double> atmosphericRefractiveIndex(double frequencyHz, double pressureHpa,
                                                double temperatureC, double humidityPercent);

// The model's intermediate quantities, for callers that need them.
struct MoistAir {
    double theta = 0.0;           // 300 / (T + 273.15)
    double totalPressure = 0.0;   // P, hPa
    double vapourPressure = 0.0;  // e, hPa
    double dryPressure = 0.0;     // p = P - e, hPa
};

// Saturation vapour pressure (hPa) over water above -40 degrees Celsius, over ice at or below.
double saturationVapourPressure(double temperatureC);
MoistAir moistAir(double pressureHpa, double temperatureC, double humidityPercent);
// N0, parts per million.
double nonDispersiveRefractivity(const MoistAir& air);
// Sum over the oxygen lines, before a negative imaginary part drops it.
std::complex<double> oxygenLineSum(double frequencyGHz, const MoistAir& air);

}  // namespace tarvix::atmosphere
