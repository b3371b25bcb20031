// Radar cross sections per path (ResultType 11 and 12): the amplitudes at receiver elements r
// and r + 1, the propagation phase from the transmitting antenna's phase reference point, and
// the radar equation corrected for two-way atmospheric loss.
#include <rayfold/binary/RadarCrossSection.h>

#include <algorithm>
#include <cmath>
#include <complex>
#include <vector>

#include <rayfold/atmosphere/AtmosphericRefractiveIndex.h>
#include <rayfold/binary/BinaryFileHeader.h>
#include <rayfold/binary/BinaryOutputFileWrapper.h>
#include <rayfold/binary/PathResults.h>

namespace tarvix::binary {

namespace {

constexpr double kTwoPi = 6.283185307179586;
constexpr double kPi = kTwoPi / 2.0;
constexpr double kSpeedOfLight = 299792458.0;  // m/s
constexpr double kFourPiCubed = 1984.4017075391882;
// Stands for "no cross section": a power of exactly 0, or an atmosphere that amplifies.
constexpr double kNoCrossSection = -250.0;

// Into (-pi, pi].
double wrapPhase(double phase) {
    double x = std::fmod(phase, kTwoPi);
    if (x > kPi) {
        x -= kTwoPi;
    }
    if (x <= -kPi) {
        x += kTwoPi;
    }
    return x;
}

// The UTM transform of the point's zone is made only for UTM points.
bool pointCartesian(BinaryOutputFileWrapper& wrapper, const GeoPoint& point,
                    LocalPosition& position) {
    int8_t zone = 0;
    GCTP::Transform* utm = utmZoneOf(&point, zone) ? &wrapper.utmTransformFor(zone) : nullptr;
    return point.toCartesian(wrapper.projection(), utm, position[0], position[1], position[2]);
}

// A location stands where its first transmit element is, or its first receive element when it
// has no transmit element.
bool locationCartesian(BinaryOutputFileWrapper& wrapper, const StationaryLocation& location,
                       LocalPosition& position) {
    const std::vector<TxRxElement>& elements =
        location.txElements.empty() ? location.rxElements : location.txElements;
    if (elements.empty() || !elements.front().gPoint) {
        return false;
    }
    return pointCartesian(wrapper, *elements.front().gPoint, position);
}

double distance(const LocalPosition& a, const LocalPosition& b) {
    const double dx = a[0] - b[0];
    const double dy = a[1] - b[1];
    const double dz = a[2] - b[2];
    return std::sqrt(dx * dx + dy * dy + dz * dz);
}

// Columns of a radar cross section row: sigma (dBsm) and phase (rad) at elements r and r + 1,
// then the time (s) for the time-bin form.
constexpr size_t kFirstSigma = 0;
constexpr size_t kFirstPhase = 1;
constexpr size_t kSecondSigma = 2;
constexpr size_t kSecondPhase = 3;
constexpr size_t kTime = 4;

using Amplitudes = std::vector<std::complex<double>>;

// sqrt(2 V P) e^(i phase) of every CIR row.
Amplitudes amplitudesOf(const ResultRows& cir, double rxPowerFactor) {
    Amplitudes out;
    out.reserve(cir.rowCount());
    for (size_t j = 0; j < cir.rowCount(); ++j) {
        const CirRow row = cirRowAt(cir, j);
        const double magnitude = std::sqrt(2.0 * rxPowerFactor * row.power);
        out.emplace_back(magnitude * std::cos(row.phase), magnitude * std::sin(row.phase));
    }
    return out;
}

// The instance's atmosphere at the transmitter's frequency: refractive index n and propagation
// constant k = n 2 pi f / c.
struct Propagation {
    double frequency = 0.0;
    std::complex<double> n;
    std::complex<double> k;
};

bool propagationFor(const BinaryOutputFileWrapper& wrapper, uint16_t instance, Propagation& out) {
    const std::vector<InstanceRecord>& records = wrapper.instances();
    if (size_t{instance} >= records.size()) {
        return false;
    }
    const InstanceRecord& record = records[instance];
    if (!wrapper.txAntenna().frequencyAt(instance, out.frequency) || !(out.frequency > 0.0)) {
        return false;
    }
    out.n = atmosphere::atmosphericRefractiveIndex(out.frequency, record.pressure,
                                                   record.temperature, record.humidity);
    out.k = out.n * (kTwoPi * out.frequency / kSpeedOfLight);
    return true;
}

// Distances from the transmitting antenna's phase reference to the receiver point's location
// (j) and to the pair's single-point location, or the receiver's again when there is none (m).
struct RadarGeometry {
    double j = 0.0;
    double m = 0.0;
};

bool geometryFor(BinaryOutputFileWrapper& wrapper, uint32_t point, RadarGeometry& out) {
    const StationaryLocation* receiverLocation = wrapper.locationOfPoint(point);
    if (receiverLocation == nullptr) {
        return false;
    }
    const StationaryLocation* singlePoint = wrapper.singlePointLocation();
    const StationaryLocation& otherLocation =
        singlePoint != nullptr ? *singlePoint : *receiverLocation;
    LocalPosition p0{};
    LocalPosition p1{};
    LocalPosition p2{};
    if (!phaseReferenceCartesian(wrapper, p0) ||
        !locationCartesian(wrapper, *receiverLocation, p1) ||
        !locationCartesian(wrapper, otherLocation, p2)) {
        return false;
    }
    out.j = distance(p1, p0);
    out.m = distance(p2, p0);
    return true;
}

// The antenna values of the radar equation for one instance.
struct RadarTerms {
    double txGain = 1.0;
    double rxGain = 1.0;
    double txLevelDb = 0.0;
    double rxLevelDb = 0.0;
    double txScale = 1.0;
    double rxScale = 1.0;
    double inputPower = 0.0;
};

// False when the transmitting antenna has no input power for the instance; the other values
// fall back to their defaults.
bool radarTermsFor(const BinaryOutputFileWrapper& wrapper, int instance, RadarTerms& terms) {
    const AntennaData& tx = wrapper.txAntenna();
    const AntennaData& rx = wrapper.rxAntenna();
    tx.gainFactorAt(instance, terms.txGain);
    rx.gainFactorAt(instance, terms.rxGain);
    tx.levelDbAt(instance, terms.txLevelDb);
    rx.levelDbAt(instance, terms.rxLevelDb);
    tx.scaleAt(instance, terms.txScale);
    rx.scaleAt(instance, terms.rxScale);
    return tx.inputPowerAt(instance, terms.inputPower);
}

// The radar equation over range l with the two-way atmospheric loss taken out.
class RadarEquation {
  public:
    RadarEquation(const RadarTerms& terms, const Propagation& propagation, double l,
                  double rxPowerFactor)
        : rxPowerFactor_(rxPowerFactor),
          radarFactor_(kFourPiCubed * l * l * l * l),
          lossCorrection_(std::exp(-4.0 * l * propagation.k.imag())),
          rxReference_(std::pow(10.0, terms.rxLevelDb / 10.0) * terms.rxScale),
          txReference_(terms.inputPower /
                       (std::pow(10.0, terms.txLevelDb / 10.0) * terms.txScale)) {
        const double wavelength = kSpeedOfLight / propagation.frequency;
        gains_ = terms.rxGain * terms.txGain * wavelength * wavelength;
    }

    double crossSection(std::complex<double> amplitude) const {
        const double received = std::norm(amplitude) / (2.0 * rxPowerFactor_);
        return (received / rxReference_) * radarFactor_ * lossCorrection_ / (txReference_ * gains_);
    }

  private:
    double rxPowerFactor_;
    double radarFactor_;
    double lossCorrection_;
    double rxReference_;
    double txReference_;
    double gains_ = 1.0;
};

// sigma in dB; a cross section of exactly 0 has none, and no phase either.
void storeCrossSection(double sigma, double& value, double& phase) {
    if (sigma == 0.0) {
        value = kNoCrossSection;
        phase = 0.0;
    } else {
        value = 10.0 * std::log10(sigma);
    }
}

// One row per path with the phases from the phase reference (and the time, taken back to it).
void fillPhases(ResultRows& rows, const Amplitudes& a1, const Amplitudes& a2,
                const ResultRows& first, bool withTime, const Propagation& propagation,
                const RadarGeometry& geometry) {
    const double twoWay = geometry.m + geometry.j;
    const double phaseOffset = std::fmod(propagation.k.real() * twoWay, kTwoPi);
    const size_t count = std::min(a1.size(), a2.size());
    rows.reset(withTime ? 5 : 4, count);
    for (size_t row = 0; row < count; ++row) {
        double* out = rows.addRow();
        out[kFirstPhase] = wrapPhase(std::arg(a1[row]) + phaseOffset);
        out[kSecondPhase] = wrapPhase(std::arg(a2[row]) + phaseOffset);
        if (withTime) {
            out[kTime] =
                cirRowAt(first, row).timeOfArrival - propagation.n.real() * twoWay / kSpeedOfLight;
        }
    }
}

void fillCrossSections(ResultRows& rows, const Amplitudes& a1, const Amplitudes& a2,
                       const RadarEquation& equation) {
    for (size_t row = 0; row < rows.rowCount(); ++row) {
        double* out = rows.row(row);
        storeCrossSection(equation.crossSection(a1[row]), out[kFirstSigma], out[kFirstPhase]);
        storeCrossSection(equation.crossSection(a2[row]), out[kSecondSigma], out[kSecondPhase]);
    }
}

void fillNoCrossSection(ResultRows& rows) {
    for (size_t row = 0; row < rows.rowCount(); ++row) {
        rows.row(row)[kFirstSigma] = kNoCrossSection;
        rows.row(row)[kSecondSigma] = kNoCrossSection;
    }
}

}  // namespace

bool phaseReferenceCartesian(BinaryOutputFileWrapper& wrapper, LocalPosition& position) {
    const GeoPoint* point = wrapper.txAntenna().phaseReference.gPointPhaseRef.get();
    return point != nullptr && pointCartesian(wrapper, *point, position);
}

bool radarCrossSectionRows(BinaryOutputFileWrapper& wrapper, ResultType resultType,
                           const ResultRows& first, const ResultRows& second, uint32_t point,
                           uint16_t instance, double rxPowerFactor, ResultRows& rows) {
    const Amplitudes a1 = amplitudesOf(first, rxPowerFactor);
    const Amplitudes a2 = amplitudesOf(second, rxPowerFactor);
    Propagation propagation;
    RadarGeometry geometry;
    if (!propagationFor(wrapper, instance, propagation) || !geometryFor(wrapper, point, geometry)) {
        return false;
    }
    const bool withTime = resultType == ResultType::TimeBinRadarCrossSection;
    fillPhases(rows, a1, a2, first, withTime, propagation, geometry);
    if (propagation.k.imag() > 0.0) {
        // An atmosphere that amplifies gives no meaningful cross section.
        fillNoCrossSection(rows);
        return true;
    }
    RadarTerms terms;
    if (!radarTermsFor(wrapper, instance, terms)) {
        return false;
    }
    const double l = wrapper.pathKind() == PathKind::PointToSet ? geometry.m : geometry.j;
    fillCrossSections(rows, a1, a2, RadarEquation(terms, propagation, l, rxPowerFactor));
    return true;
}

}  // namespace tarvix::binary
