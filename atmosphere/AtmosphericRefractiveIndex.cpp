/*
 * Computes the complex refractive index of moist air from frequency and weather. moistAir turns
 * the weather into the scaled temperature and partial pressures that the other terms share.
 * atmosphericRefractiveIndex then adds up the oxygen lines, the Debye and nitrogen terms and the
 * water lines, multiplies by the frequency in GHz, and adds the non-dispersive part. Inside the
 * sums a positive imaginary part means absorption; the sign is turned only in the final result.
 */
#include <rayfold/atmosphere/AtmosphericRefractiveIndex.h>

#include <cmath>
#include <limits>

#include <rayfold/atmosphere/LineTables.h>

// Liebe's millimetre-wave propagation model in its 1993 form (H. J. Liebe, G. A. Hufford and
// M. G. Cotton, "Propagation modeling of moist air and suspended water/ice particles at
// frequencies below 1000 GHz", AGARD Conference Proceedings 542, 1993), with the saturation
// vapour pressure of the Goff-Gratch equations (Smithsonian Meteorological Tables, 1951).

namespace tarvix::atmosphere {

namespace {

using Complex = std::complex<double>;
constexpr Complex I(0.0, 1.0);

// Squared width added to every oxygen line (GHz^2).
constexpr double OXYGEN_ZEEMAN_WIDTH_SQUARED = 2.25e-6;

// Strength-weighted pair of resonant and non-resonant line shapes without interference.
Complex lineShape(double f, double f0, double width) {
    // For a positive width both fractions add a positive imaginary part, which is absorption. At f
    // = f0 the first is i / width, so the width must not be zero there.
    return 1.0 / (f0 - f - I * width) - 1.0 / (f0 + f + I * width);
}

Complex oxygenLine(const OxygenLine& line, double f, const MoistAir& air, bool interference) {
    const double theta = air.theta;
    const double p = air.dryPressure;
    const double e = air.vapourPressure;
    const double strength = line.a1 * p * theta * theta * theta * std::exp(line.a2 * (1.0 - theta));
    // The choice of form sets the temperature exponent of the width as well as the interference
    // factors below.
    const double dryExponent = interference ? 0.8 : 0.2;
    const double width = line.a3 * (p * std::pow(theta, dryExponent) + 1.1 * e * theta);
    // Adding the squares keeps the width at 0.0015 GHz or more, the root of the constant, so a
    // line stays finite at its centre even when the pressure goes to zero.
    const double widened = std::sqrt(width * width + OXYGEN_ZEEMAN_WIDTH_SQUARED);
    if (!interference) {
        return (strength / line.f0) * lineShape(f, line.f0, widened);
    }
    // delta mixes the real and imaginary parts of the two fractions. With delta = 0 the expression
    // below is the same as lineShape.
    const double delta = air.totalPressure * std::pow(theta, 0.8) * (line.a5 + line.a6 * theta);
    return (strength / line.f0) * ((1.0 - I * delta) / (line.f0 - f - I * widened) -
                                   (1.0 + I * delta) / (line.f0 + f + I * widened));
}

Complex waterLine(const WaterLine& line, double f, const MoistAir& air) {
    const double theta = air.theta;
    const double p = air.dryPressure;
    const double e = air.vapourPressure;
    // Proportional to the vapour pressure, so dry air gets nothing from the water lines.
    const double strength = line.b1 * e * std::pow(theta, 3.5) * std::exp(line.b2 * (1.0 - theta));
    const double width =
        line.b3 * (line.b4 * e * std::pow(theta, line.b6) + p * std::pow(theta, line.b5));
    const double dopplerSquared = 2.1316e-12 * line.f0 * line.f0 / theta;
    // Joins pressure and Doppler broadening. When pressure dominates, the result is about 1.0008
    // times width (0.535 plus the root of 0.217); when width goes to zero, the Doppler part
    // remains, about 0.000146 GHz for f0 = 100 and theta = 1.
    const double lineWidth = 0.535 * width + std::sqrt(0.217 * width * width + dopplerSquared);
    return (strength / line.f0) * lineShape(f, line.f0, lineWidth);
}

Complex waterLineSum(double f, const MoistAir& air) {
    Complex sum = 0.0;
    for (const WaterLine& line : WATER_LINES) {
        sum += waterLine(line, f, air);
    }
    return sum;
}

Complex debyeTerm(double f, const MoistAir& air) {
    const double s0 = 6.14e-5 * air.dryPressure * air.theta * air.theta;
    const double gamma0 =
        5.6e-4 * (air.dryPressure + air.vapourPressure) * std::pow(air.theta, 0.8);
    // The imaginary part is negative here, so the caller subtracts this term to make it count as
    // absorption.
    return s0 / (f + I * gamma0);
}

Complex nitrogenTerm(double f, const MoistAir& air) {
    // The model's 1.4e-12, kept in the exact form it has always been computed in.
    const double strength = std::exp(-27.2945);
    const double p = air.dryPressure;
    // Purely imaginary: it adds absorption and leaves the real part alone. It grows with the
    // square of the dry pressure.
    return I * (strength * p * p * std::pow(air.theta, 3.5) / (1.0 + 1.93e-5 * std::pow(f, 1.5)));
}

}  // namespace

double saturationVapourPressure(double temperatureC) {
    // The offset belongs with the 373.16 and 273.16 below and differs from the 273.15 in moistAir.
    // It makes r equal 1 at 100 degrees in the water formula, where every other term vanishes and
    // the result is 1013.246 hPa.
    const double kelvin = temperatureC + 273.16;
    double log10Pressure = 0.0;
    if (temperatureC > -40.0) {
        const double r = 373.16 / kelvin;
        log10Pressure = 5.02808 * std::log10(r) - 7.90298 * (r - 1.0) -
                        1.3816e-7 * (std::pow(10.0, 11.344 * (1.0 - 1.0 / r)) - 1.0) +
                        0.0081328 * (std::pow(10.0, -3.49149 * (r - 1.0)) - 1.0) +
                        std::log10(1013.246);
    } else {
        // The same scheme anchored at 0 degrees, where the formula would give 6.1071 hPa, though
        // this branch is used only from -40 degrees down.
        const double r = 273.16 / kelvin;
        log10Pressure = 0.876793 * (1.0 - 1.0 / r) - 3.56654 * std::log10(r) - 9.09718 * (r - 1.0) +
                        std::log10(6.1071);
    }
    return std::pow(10.0, log10Pressure);
}

MoistAir moistAir(double pressureHpa, double temperatureC, double humidityPercent) {
    MoistAir air;
    air.theta = 300.0 / (temperatureC + 273.15);
    air.totalPressure = pressureHpa;
    // Values above 100 percent pass unchanged. The comparison also turns NaN into 0, so a caller
    // that wants NaN to show must test for it first.
    const double humidity = humidityPercent > 0.0 ? humidityPercent : 0.0;
    air.vapourPressure = saturationVapourPressure(temperatureC) * humidity / 100.0;
    air.dryPressure = pressureHpa - air.vapourPressure;
    return air;
}

double nonDispersiveRefractivity(const MoistAir& air) {
    const double theta = air.theta;
    // Dry air at theta = 1 and 1000 hPa gives 258.8 parts per million.
    return theta * ((4.163 * theta + 0.239) * air.vapourPressure + 0.2588 * air.dryPressure);
}

Complex oxygenLineSum(double frequencyGHz, const MoistAir& air) {
    Complex sum = 0.0;
    int row = 0;
    for (const OxygenLine& line : OXYGEN_LINES) {
        // The form is chosen by position, so the rows with interference must stay first in
        // OXYGEN_LINES; sorting the table differently would change the result.
        sum += oxygenLine(line, frequencyGHz, air, row < OXYGEN_INTERFERENCE_ROWS);
        ++row;
    }
    return sum;
}

Complex atmosphericRefractiveIndex(double frequencyHz, double pressureHpa, double temperatureC,
                                   double humidityPercent) {
    // Tested before moistAir, which would take a NaN humidity for dry air and return an ordinary
    // number.
    if (!std::isfinite(frequencyHz) || !std::isfinite(pressureHpa) ||
        !std::isfinite(temperatureC) || !std::isfinite(humidityPercent)) {
        const double nan = std::numeric_limits<double>::quiet_NaN();
        return {nan, nan};
    }
    const double f = frequencyHz * 1e-9;
    const MoistAir air = moistAir(pressureHpa, temperatureC, humidityPercent);
    Complex sum = oxygenLineSum(f, air);
    if (sum.imag() < 0.0) {
        // Far from the band the interference terms turn the oxygen sum emissive: drop it.
        sum = 0.0;
    }
    sum -= debyeTerm(f, air);
    sum += nitrogenTerm(f, air);
    sum += waterLineSum(f, air);
    const Complex refractivity = f * sum;
    const double n0 = nonDispersiveRefractivity(air);
    // Scales from parts per million and flips the imaginary sign. With n0 = 300 and a refractivity
    // of 0.5 + 0.2i, the result is 1.0003005 - 0.0000002i.
    return {1.0 + (n0 + refractivity.real()) * 1e-6, -refractivity.imag() * 1e-6};
}

}  // namespace tarvix::atmosphere
