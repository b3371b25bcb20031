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
#include <rayfold/binary/PathDataReader.h>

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

// sqrt(2 V P) e^(i phase) of every CIR row.
void amplitudesOf(const ResultRows& cir, double rxPowerFactor,
                  std::vector<std::complex<double>>& out) {
    out.clear();
    out.reserve(cir.rowCount());
    for (size_t j = 0; j < cir.rowCount(); ++j) {
        const double power = cir.row(j)[2];
        const double phase = cir.row(j)[3];
        const double magnitude = std::sqrt(2.0 * rxPowerFactor * power);
        out.emplace_back(magnitude * std::cos(phase), magnitude * std::sin(phase));
    }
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

}  // namespace

bool phaseReferenceCartesian(BinaryOutputFileWrapper& wrapper, LocalPosition& position) {
    const GeoPoint* point = wrapper.txAntenna().phaseReference.gPointPhaseRef.get();
    return point != nullptr && pointCartesian(wrapper, *point, position);
}

bool PathDataReader::queryRadarCrossSection(ResultRows& rows, ResultType resultType,
                                            CachedFile& file, BinaryStream& stream, uint64_t offset,
                                            uint32_t point, uint16_t txElement, uint16_t rxElement,
                                            uint16_t instance) {
    if (uint32_t{rxElement} + 1u >= file.header.rxElementCount) {
        return false;
    }
    const int i = instance;
    double rxPowerFactor = 0.0;
    if (!wrapper_.rxAntenna().rxPowerFactorAt(i, rxPowerFactor)) {
        return false;
    }

    // Both reads decode one loaded path list with one filter, so row j of each is one path.
    const PathTypeFilter filter{resultType == ResultType::RadarCrossSection ? AggregatePOPath
                                                                            : TimeBinPath};
    ResultRows first;
    ResultRows second;
    if (!loadBlock(file, stream, offset) ||
        !decodeCirRows(file.block, txElement, rxElement, instance, filter, first) ||
        !decodeCirRows(file.block, txElement, rxElement + 1, instance, filter, second)) {
        return false;
    }
    std::vector<std::complex<double>> a1;
    std::vector<std::complex<double>> a2;
    amplitudesOf(first, rxPowerFactor, a1);
    amplitudesOf(second, rxPowerFactor, a2);

    const std::vector<InstanceRecord>& records = wrapper_.instances();
    if (size_t{instance} >= records.size()) {
        return false;
    }
    const InstanceRecord& record = records[instance];
    double frequency = 0.0;
    if (!wrapper_.txAntenna().frequencyAt(i, frequency) || !(frequency > 0.0)) {
        return false;
    }
    const std::complex<double> n = atmosphere::atmosphericRefractiveIndex(
        frequency, record.pressure, record.temperature, record.humidity);
    const std::complex<double> k = n * (kTwoPi * frequency / kSpeedOfLight);

    const StationaryLocation* receiverLocation = wrapper_.locationOfPoint(point);
    if (receiverLocation == nullptr) {
        return false;
    }
    const StationaryLocation* singlePoint = wrapper_.singlePointLocation();
    const StationaryLocation& otherLocation =
        singlePoint != nullptr ? *singlePoint : *receiverLocation;
    LocalPosition p0{};
    LocalPosition p1{};
    LocalPosition p2{};
    if (!phaseReferenceCartesian(wrapper_, p0) ||
        !locationCartesian(wrapper_, *receiverLocation, p1) ||
        !locationCartesian(wrapper_, otherLocation, p2)) {
        return false;
    }
    const double j = distance(p1, p0);
    const double m = distance(p2, p0);
    const double phaseOffset = std::fmod(k.real() * (m + j), kTwoPi);
    const double l = wrapper_.pathKind() == PathKind::PointToSet ? m : j;

    const size_t count = std::min(a1.size(), a2.size());
    const bool withTime = resultType == ResultType::TimeBinRadarCrossSection;
    rows.reset(withTime ? 5 : 4, count);
    for (size_t row = 0; row < count; ++row) {
        double* out = rows.addRow();
        out[1] = wrapPhase(std::arg(a1[row]) + phaseOffset);
        out[3] = wrapPhase(std::arg(a2[row]) + phaseOffset);
        if (withTime) {
            out[4] = first.row(row)[4] - n.real() * (m + j) / kSpeedOfLight;
        }
    }

    if (k.imag() > 0.0) {
        // An atmosphere that amplifies gives no meaningful cross section.
        for (size_t row = 0; row < count; ++row) {
            rows.row(row)[0] = kNoCrossSection;
            rows.row(row)[2] = kNoCrossSection;
        }
        return true;
    }
    RadarTerms terms;
    if (!radarTermsFor(wrapper_, i, terms)) {
        return false;
    }
    const double wavelength = kSpeedOfLight / frequency;
    const double radarFactor = kFourPiCubed * l * l * l * l;
    const double lossCorrection = std::exp(-4.0 * l * k.imag());
    const double rxReference = std::pow(10.0, terms.rxLevelDb / 10.0) * terms.rxScale;
    const double txReference =
        terms.inputPower / (std::pow(10.0, terms.txLevelDb / 10.0) * terms.txScale);
    const double gains = terms.rxGain * terms.txGain * wavelength * wavelength;
    const auto crossSection = [&](std::complex<double> amplitude) {
        const double received = std::norm(amplitude) / (2.0 * rxPowerFactor);
        return (received / rxReference) * radarFactor * lossCorrection / (txReference * gains);
    };
    const auto store = [](double sigma, double& value, double& phase) {
        if (sigma == 0.0) {
            value = kNoCrossSection;
            phase = 0.0;
        } else {
            value = 10.0 * std::log10(sigma);
        }
    };
    for (size_t row = 0; row < count; ++row) {
        double* out = rows.row(row);
        store(crossSection(a1[row]), out[0], out[1]);
        store(crossSection(a2[row]), out[2], out[3]);
    }
    return true;
}

}  // namespace tarvix::binary
